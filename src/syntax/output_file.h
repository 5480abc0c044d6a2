// The output file through which a map, product or registry file is saved.
//
// A save never writes into the old file: output_open() starts a new
// temporary file beside the target (platform/atomic_file.h) and
// output_close() with `commit` renames it over the target only when every
// write succeeded; otherwise the temporary is removed and the target stays
// byte for byte as it was. The file keeps its permission bits. All four path
// parts empty means the standard output, which is never closed.
#pragma once

#include <cstdint>

namespace dadoz {

struct FileFingerprint;
struct PathParts;
struct OutputFile;

// Opens the file named by the joined parts for writing. 0 with *out set; 5
// when memory runs out; 29 (or the platform's file-error code, such as 27
// for a read-only target) when it cannot be written. On failure *out is null
// and nothing is held.
std::int32_t output_open(const PathParts &parts, OutputFile **out);

// Ends the file and releases the record. With `commit`, when every write
// succeeded, the contents are flushed, synced and moved over the target: 0,
// or 29 when that fails or a write had failed (the target then stays as it
// was). Without `commit` the temporary is removed and the target untouched:
// 0. For the standard output, the output is flushed (29 when that fails).
// Null gives 29.
// With `fingerprint`, a commit also records the new file's fingerprint there
// (left invalid when the system could not give it from the file written).
std::int32_t output_close(OutputFile *output, bool commit, FileFingerprint *fingerprint = nullptr);

// The first write failure (29), or 0 when every write so far succeeded.
std::int32_t output_status(const OutputFile *output);

// The joined full name (empty for the standard output).
const char *output_full_name(const OutputFile *output);

}  // namespace dadoz
