// Crash-safe replacement of a file: the writer's only way to save.
//
// A save never writes into the old file. AtomicFile::open() creates a new
// temporary file beside the target, named ".<base>.tmpXXXXXX" (the base cut
// to keep the name within 255 bytes), exclusively
// and never through a link; over an existing target it starts with the
// target's owner, group and mode, so it is nobody else's to read while it is
// written. Writes go into a block buffer of our own and
// reach the system a block at a time; every failure (disk full, file too
// large, input/output error) is reported at once and kept, so the writer can
// stop at the first one. commit() flushes the buffer, syncs the file, gives
// it the target's permission bits (a new target gets 0666 less the umask),
// renames it over the target and syncs the directory. abort() (and the
// destructor of an uncommitted file) closes and removes the temporary. A
// failed commit removes the temporary and leaves the old file untouched.
//
// A save killed before its commit leaves its temporary behind. open()
// removes every such leftover of the same target (".<base>.tmp" and six
// characters) before it makes its own, so at most the temporary of the last
// unfinished save is ever found beside a file.
//
// A target that is a symbolic link is followed: the file it names is
// replaced (or made, when it is not there yet) and the link stays, as
// writing through the link would do.
//
// A target that exists but may not be written (read-only) is refused at
// open() with 27, as writing it in place would be.
//
// The writer writes "\n" for a line end; on Windows it becomes "\r\n" on
// the way to the file, elsewhere it is written as it stands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/files.h"

namespace dadoz {

class AtomicFile {
 public:
  static constexpr std::size_t kBufferSize = 64 * 1024;

  AtomicFile() = default;
  ~AtomicFile();  // aborts an uncommitted file
  AtomicFile(const AtomicFile &) = delete;
  AtomicFile &operator=(const AtomicFile &) = delete;

  // Starts replacing the file `target` (library path form). 0, or a
  // file-error code: 5 when the buffer cannot be allocated, 27 when the
  // target or its directory may not be written, 29 for other failures.
  std::int32_t open(const char *target) noexcept;

  // Appends bytes / one character. 0, or 29 once any write has failed: the
  // temporary is then removed at once, the first failure is kept and every
  // later call (commit() included) gives it again.
  std::int32_t write(const char *data, std::size_t size) noexcept {
#ifndef DADOZ_WIN32
    // The common case, a short piece that fits the buffer, stays inline.
    if (status_ == 0 && size < kBufferSize && used_ + size < kBufferSize - 1 && is_open()) {
      std::memcpy(buffer_ + used_, data, size);
      used_ += size;
      return 0;
    }
#endif
    return write_buffered(data, size);
  }
  std::int32_t put(char c) noexcept;

  // Room for `size` more bytes at the end of the buffer, which the caller
  // fills at once (they count as written); null when the buffer lacks the
  // room, a failure is kept or the file is not open, and write() is used
  // instead. Always null on Windows, whose writes turn line feeds into
  // carriage return and line feed as they copy.
  char *reserve(std::size_t size) noexcept {
#ifndef DADOZ_WIN32
    if (status_ == 0 && size < kBufferSize && used_ + size < kBufferSize - 1 && is_open()) {
      char *at = buffer_ + used_;
      used_ += size;
      return at;
    }
#else
    (void)size;
#endif
    return nullptr;
  }

  // Flushes, syncs, keeps the permission bits, renames over the target and
  // syncs the directory. 0, or 29 after any failure (then the temporary is
  // gone and the target as it was). With `fingerprint`, records the new
  // file's fingerprint. The file is closed either way.
  std::int32_t commit(FileFingerprint *fingerprint = nullptr) noexcept;

  // Closes and removes the temporary; the target stays as it was.
  void abort() noexcept;

  bool is_open() const noexcept {
    return handle_ != kNoHandle;
  }
  // The first failure's system error number (errno, or GetLastError() on
  // Windows); 0 when none.
  int system_error() const noexcept {
    return system_error_;
  }
  // The temporary's native name while open (for tests and diagnostics).
  const std::string &temp_name() const noexcept {
    return temp_;
  }

 private:
  std::int32_t write_buffered(const char *data, std::size_t size) noexcept;
  std::int32_t flush_buffer() noexcept;
  std::int32_t fail(int system_error) noexcept;

  static constexpr std::intptr_t kNoHandle = -1;
  std::intptr_t handle_ = kNoHandle;
  std::string target_;  // native
  std::string temp_;    // native
  char *buffer_ = nullptr;
  std::size_t used_ = 0;
  std::int32_t status_ = 0;
  int system_error_ = 0;
  ContentHash hash_;
  std::uint64_t written_ = 0;
};

}  // namespace dadoz
