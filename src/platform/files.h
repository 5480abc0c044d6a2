// File operations in the library's Windows path form: size, delete, the
// change fingerprint, and reading a file whole or in blocks.
//
// Paths go through native_path() at the system call. Failures are the
// file-error codes of file_errors.h.
//
// Reading is in text mode on every system: a carriage return directly
// followed by a line feed is delivered as the line feed alone, so a file
// written on Windows reads the same everywhere. A carriage return on its own
// is kept. Files are opened for reading only as long as needed: a file read
// to its end is closed at once (an open file cannot be replaced on Windows).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/file_errors.h"

namespace dadoz {

// 0 with the file's size in bytes in *size, or a file-error code: a missing
// file or directory gives 29, a name that cannot be opened its mapped code.
// When the size query itself fails without an error, 0 with all bits set.
std::int32_t file_size(const char *path, std::uint64_t *size) noexcept;

// Makes the file writable, then deletes it. 0 when the file is gone (deleted,
// or not there, or its directory not there), else a file-error code.
std::int32_t file_delete(const char *path) noexcept;

// --- Change fingerprint ---------------------------------------------------
//
// What the library records of a file when it loads or saves it, to tell
// later whether another program changed it: the modification time at the
// full precision the system gives (nanoseconds here, 100 ns units on
// Windows), the size, the file's identity (device and inode; volume serial
// and file index on Windows), and, when the recorded time is too recent to
// trust, a hash of the contents.
//
// "Too recent" (the racy case): the modification time is not older than
// kFingerprintRacySeconds before the moment the fingerprint was taken, or
// lies in the future. A second write within that window may leave the time
// and size as they were (coarse file-system clocks, FAT's two-second
// stamps), so the contents decide.
inline constexpr std::int64_t kFingerprintRacySeconds = 2;

struct FileFingerprint {
  bool valid = false;           // set by a successful file_fingerprint()
  std::int64_t mtime_sec = 0;   // modification time, seconds since 1970
  std::int64_t mtime_nsec = 0;  // and the fraction, in nanoseconds
  std::uint64_t size = 0;
  std::uint64_t device = 0;  // device / volume serial number
  std::uint64_t inode = 0;   // inode / file index
  bool hashed = false;       // the contents hash below is part of the record
  std::uint64_t content_hash = 0;
};

// Takes the fingerprint of the file now. 0, or a file-error code (29 for a
// missing file) with *out invalid.
std::int32_t file_fingerprint(const char *path, FileFingerprint *out) noexcept;

// True when the file still has the recorded fingerprint (and, when the
// record holds a hash, the same contents). False when `recorded` is not
// valid, or the file is missing, unreadable or different.
bool file_unchanged(const char *path, const FileFingerprint &recorded) noexcept;

// The same as a code: 0 with *same telling whether the file still has the
// recorded fingerprint; or, when that could not be told, the file-error code
// of what failed (5 when memory ran out, 29 when the contents could not be
// read for the hash) with *same false.
std::int32_t file_compare(const char *path, const FileFingerprint &recorded, bool *same) noexcept;

// True when two fingerprints give the same modification time, size and
// identity (the hash is not compared).
inline bool fingerprint_same_state(const FileFingerprint &a, const FileFingerprint &b) noexcept {
  return a.mtime_sec == b.mtime_sec && a.mtime_nsec == b.mtime_nsec && a.size == b.size &&
         a.device == b.device && a.inode == b.inode;
}

// The 64-bit hash used for the contents (fast, not cryptographic). Feed the
// raw bytes of the file in any number of pieces.
class ContentHash {
 public:
  void update(const void *data, std::size_t size) noexcept;
  std::uint64_t value() const noexcept;

 private:
  // Four lanes take the words of each 32-byte block in turn, so that the
  // lanes' steps do not wait on each other; bytes short of a block wait in
  // the tail.
  static constexpr std::size_t kBlock = 32;
  std::uint64_t lanes_[4] = {0xcbf29ce484222325ull, 0x84222325cbf29ce4ull, 0x6a09e667f3bcc908ull,
                             0xbb67ae8584caa73bull};
  std::uint64_t length_ = 0;
  unsigned char tail_[kBlock] = {};
  unsigned tail_size_ = 0;
};

// --- Reading ----------------------------------------------------------------

// A whole file in memory, allocated with mem_alloc. `data` is null for an
// empty file. Release with file_data_release().
struct FileData {
  char *data = nullptr;
  std::size_t size = 0;  // characters after the line-end translation
};

// Opens the file, asks its size, reads it whole in large reads, closes it,
// and translates line ends. 0; 29 for a missing file or a read error; 5
// when the buffer cannot be allocated; another file-error code when the
// file cannot be opened. With `fingerprint`, also records the fingerprint of
// exactly the bytes read (taken from the open file, so no other writer can
// slip in between the read and the record).
std::int32_t file_read_all(const char *path, FileData *out,
                           FileFingerprint *fingerprint = nullptr) noexcept;
void file_data_release(FileData *data) noexcept;

// The byte (Ctrl-Z) that old DOS tools write at the end of a text file,
// which the Windows C library's text mode reads as the end of the file.
inline constexpr char kEndOfFileMark = '\x1a';

// A file read as a stream of large blocks straight from the system (no
// per-character locking). The file is closed as soon as its end is read.
class BlockReader {
 public:
  static constexpr std::size_t kBlockSize = 64 * 1024;

  BlockReader() = default;
  ~BlockReader();
  BlockReader(const BlockReader &) = delete;
  BlockReader &operator=(const BlockReader &) = delete;

  // 0, or a file-error code (29 for a missing file, 5 when the block buffer
  // cannot be allocated). A reader is opened once.
  std::int32_t open(const char *path) noexcept;

  // Reads the process's standard input instead of a file; it is never
  // closed by the reader. 0, or 5 when the buffer cannot be allocated.
  std::int32_t open_standard_input() noexcept;

  // The next block, after line-end translation: 0 with *data and *size
  // (size > 0; valid until the next call); 1 at the end of the file (the
  // file is then closed); 29 on a read error or when not open. The file's
  // last byte is not delivered when it is the end-of-file mark of old DOS
  // text (kEndOfFileMark), which text mode on Windows reads as the end; a
  // mark before the last byte is delivered as it stands.
  std::int32_t next(const char **data, std::size_t *size) noexcept;

  // Closes the file if it is still open and releases the buffer.
  void close() noexcept;

  bool is_open() const noexcept { return handle_ != kNoHandle; }

 private:
  static constexpr std::intptr_t kNoHandle = -1;
  std::intptr_t handle_ = kNoHandle;
  char *buffer_ = nullptr;
  bool owns_handle_ = true;  // false for the standard input
  // A carriage return or end-of-file mark that ended the previous block,
  // held back until the next shows what follows it; 0 for none.
  char held_ = 0;
  bool at_end_ = false;
};

}  // namespace dadoz
