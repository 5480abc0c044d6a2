// Keeping a parse of a file while the file is unchanged.
//
// A file counts as unchanged while its fingerprint (modification time to the
// nanosecond, size, device and inode; see platform/files.h) is the one seen
// when it was read. While that modification time is so recent that a later
// write could still carry the same time (within kFingerprintRacySeconds of
// the last read), the contents are compared as well.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "platform/files.h"

namespace dadoz {

struct FileWatch {
  FileFingerprint print;          // of the contents last read; valid once read, hashed
  std::int64_t verified_sec = 0;  // wall time before the last full read
  std::int64_t verified_nsec = 0;
};

enum class FileCheck {
  same,        // the watched contents are current
  changed,     // new contents were read into `text`; the watch follows them
  missing,     // no such file (or path)
  unreadable,  // not a regular file, or reading failed; `error` holds errno
};

// Compares the file at the native `path` with `watch`; reads it when it
// changed. May throw std::bad_alloc.
FileCheck file_refresh(const std::string &path, FileWatch &watch, std::string &text, int &error);

}  // namespace dadoz
