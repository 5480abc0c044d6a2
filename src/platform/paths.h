// Paths in the Windows form: splitting into four parts, normalising, and
// the volume of a path.
//
// A path splits into a first directory part (the directory of a path that
// starts with "\" or with a drive letter, ":" and "\"), a second directory
// part (the directory of any other path, including the drive of a
// drive-relative one such as "C:name"), the base name and the extension. At
// most one of the two directory parts is non-empty. Examples:
//
//   C:\dir\sub\file.ext   "C:\dir\sub"  ""       "file"  "ext"
//   \file                 "\"           ""       "file"  ""
//   C:dir\file.x          ""            "C:dir"  "file"  "x"
//   a.b.c                 ""            ""       "a.b"   "c"
//   C:\dir\               "C:\dir\"     ""       ""      ""
//   .profile              ""            ""       ""      "profile"
//
// Joining the parts back is the output file's business.
#pragma once

#include <cstddef>
#include <string>

namespace dadoz {

// Splits `path` (null or empty gives four empty parts) into the four
// destinations, each terminated. Each destination must hold strlen(path) + 1
// characters. A null destination is skipped.
void path_split(const char *path, char *first_dir, char *second_dir, char *base,
                char *ext) noexcept;

// The four parts as owned texts, for callers inside the library.
struct PathParts {
  std::string first_dir;
  std::string second_dir;
  std::string base;
  std::string ext;
};
PathParts path_split(const char *path);

// A path that ends in a dot after its base name ("a.", "a.b.", "a..") splits
// into an empty extension, and its joined parts leave that dot out. Windows
// takes "a." for the file "a"; elsewhere they are two files, so there the
// dot is put back at the end of the base name and the joined parts name the
// file the path names. `base` and `ext` are the parts split from `path`;
// `base` needs room for one more character, which a part split from `path`
// has.
void path_keep_final_dot(const char *path, char *base, const char *ext) noexcept;
void path_keep_final_dot(const char *path, PathParts *parts);

// In place: every "/" becomes "\", trailing spaces, tabs and line feeds are
// cut (carriage returns are not), and a to z become upper case. Null does
// nothing.
void path_normalise(char *text) noexcept;

// The path up to and including its first ":", followed by "\"; the whole
// path when it has no ":". `out` must hold strlen(path) + 2 characters. A
// null path gives an empty text.
void path_volume(const char *path, char *out) noexcept;
std::string path_volume(const char *path);

}  // namespace dadoz
