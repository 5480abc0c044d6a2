// Joining the four parts of a file's path (first directory part, second
// directory part, base name, extension; see platform/paths.h) back into one
// path in Windows form. A path is made native only by the platform layer, at
// the system call.
#pragma once

#include <cstddef>

namespace dadoz {

struct PathParts;

// The joined path in a new block from mem_alloc (free with mem_free), or null
// when memory runs out. Each part may be null, which counts as empty:
//
//   1. part 1;
//   2. "\" when part 1 is not empty, one of parts 2-4 is not empty and the
//      name does not yet end in "\";
//   3. unless part 2 is "." (any case): part 2, then "\" when part 2 is not
//      empty, part 3 or 4 is not empty and the name ends in neither "\" nor
//      ":";
//   4. part 3;
//   5. "." and part 4 when part 4 is not empty.
//
// So "C:", "", "PRD", "TXT" gives "C:\PRD.TXT" and "D:\DIR", ".", "F", "MAP"
// gives "D:\DIR\F.MAP".
char *path_join(const char *first_dir, const char *second_dir, const char *base, const char *ext);
char *path_join(const PathParts &parts);

// Copies the four parts into copies[0..3] and joins them into *full_name,
// each a new block from mem_alloc. False when memory runs out: what was made
// is left in place, the rest null, for the caller to free.
bool path_parts_copy(const PathParts &parts, char *copies[4], char **full_name);

// The length path_join() gives, without the terminating zero.
std::size_t path_join_length(const char *first_dir, const char *second_dir, const char *base,
                             const char *ext);

// True when every part is null or empty: such a path names the standard
// input (reading) or the standard output (writing).
bool path_parts_empty(const char *first_dir, const char *second_dir, const char *base,
                      const char *ext);
bool path_parts_empty(const PathParts &parts);

}  // namespace dadoz
