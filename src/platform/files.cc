// The file code common to both backends: the contents hash, fingerprints,
// whole-file and block reading with line-end translation.
#include "platform/files.h"

#include <cstring>

#include "platform/native_path.h"
#include "platform/os_file.h"
#include "runtime/alloc.h"
#include "runtime/word_bytes.h"

namespace dadoz {
namespace {

constexpr std::uint64_t kMul1 = 0x9e3779b97f4a7c15ull;
constexpr std::uint64_t kMul2 = 0xbf58476d1ce4e5b9ull;

// `r` must lie between 1 and 63, as a shift by 64 is undefined.
std::uint64_t rotl(std::uint64_t x, int r) noexcept {
  return (x << r) | (x >> (64 - r));
}

// Both multipliers are odd, so every step is reversible: from one state, two different words
// always lead to two different states.
std::uint64_t mix_word(std::uint64_t state, std::uint64_t w) noexcept {
  return rotl(state ^ (w * kMul1), 29) * kMul2;
}

// One system read, through the test switch.
std::int32_t read_some(std::intptr_t handle, void *buffer, std::size_t capacity,
                       std::size_t *got) noexcept {
  // A failure made by the switch returns before `got` is set, so callers start it at 0. The read
  // that finds the end of the file counts for the hook too.
  int error = 0;
  if (file_testing::should_fail(FileOp::read, &error)) return kFileIoError;
  const std::int32_t rc = os_file::read(handle, buffer, capacity, got, &error);
  if (rc == 0) file_testing::read_done();
  return rc;
}

// Turns every CR LF in [data, data + size) into LF; the new size.
std::size_t crlf_to_lf(char *data, std::size_t size) noexcept {
  // Works in place, as `out` never passes `in`. Only a CR directly before an LF goes: "a\r\r\n" (4
  // bytes) becomes "a\r\n" (3). A CR as the last byte stays, which BlockReader::next() relies on.
  char *cr = static_cast<char *>(std::memchr(data, '\r', size));
  if (cr == nullptr) return size;
  char *out = cr;
  const char *end = data + size;
  for (const char *in = cr; in < end; ++in) {
    if (*in == '\r' && in + 1 < end && in[1] == '\n') continue;
    *out++ = *in;
  }
  return static_cast<std::size_t>(out - data);
}

// A file changed this recently may change again and still show the same time, so its time alone
// proves nothing. A time in the future counts as racy as well.
bool is_racy(const FileFingerprint &fp) noexcept {
  std::int64_t now = os_file::now_seconds();
  return fp.mtime_sec >= now - kFingerprintRacySeconds;
}

// Hashes the rest of an open file.
std::int32_t hash_handle(std::intptr_t handle, std::uint64_t *out) noexcept {
  // Reads from the handle's present position, and sets `out` only when the end was reached without
  // a failure.
  char *buffer = static_cast<char *>(mem_alloc(BlockReader::kBlockSize));
  if (buffer == nullptr) return kFileNoMemory;
  ContentHash hash;
  std::int32_t rc = 0;
  for (;;) {
    std::size_t got = 0;
    rc = read_some(handle, buffer, BlockReader::kBlockSize, &got);
    if (rc != 0 || got == 0) break;
    hash.update(buffer, got);
  }
  mem_free(buffer);
  if (rc == 0) *out = hash.value();
  return rc;
}

// The fingerprint of an open file, hashing it when racy.
std::int32_t fingerprint_handle(std::intptr_t handle, FileFingerprint *out,
                                bool force_hash) noexcept {
  FileFingerprint fp;
  std::int32_t rc = os_file::stat_handle(handle, &fp);
  if (rc != 0) return rc;
  if (force_hash || is_racy(fp)) {
    rc = hash_handle(handle, &fp.content_hash);
    if (rc != 0) return rc;
    fp.hashed = true;
  }
  fp.valid = true;
  *out = fp;
  return 0;
}

}  // namespace

// Words are read in the machine's byte order: the hash is only ever compared
// within one process.
void ContentHash::update(const void *data, std::size_t size) noexcept {
  // The result does not depend on how the data is cut into calls. With blocks of 32 bytes (four
  // words, one a lane), 10 bytes and then 30 fill the tail with 10 + 22, mix it and keep 8, just
  // as a single call with 40 would.
  const unsigned char *p = static_cast<const unsigned char *>(data);
  length_ += size;
  if (tail_size_ > 0) {
    while (size > 0 && tail_size_ < kBlock) {
      tail_[tail_size_++] = *p++;
      --size;
    }
    if (tail_size_ < kBlock) return;
    for (int k = 0; k < 4; ++k) lanes_[k] = mix_word(lanes_[k], load_word(tail_ + 8 * k));
    tail_size_ = 0;
  }
  std::uint64_t l0 = lanes_[0], l1 = lanes_[1], l2 = lanes_[2], l3 = lanes_[3];
  for (; size >= kBlock; p += kBlock, size -= kBlock) {
    l0 = mix_word(l0, load_word(p));
    l1 = mix_word(l1, load_word(p + 8));
    l2 = mix_word(l2, load_word(p + 16));
    l3 = mix_word(l3, load_word(p + 24));
  }
  lanes_[0] = l0;
  lanes_[1] = l1;
  lanes_[2] = l2;
  lanes_[3] = l3;
  // The tail is empty here and less than a block is left, so the rest fits.
  while (size > 0) {
    tail_[tail_size_++] = *p++;
    --size;
  }
}

std::uint64_t ContentHash::value() const noexcept {
  // Works on a copy of the state, so more data may be added afterwards.
  std::uint64_t h = lanes_[0];
  for (int k = 1; k < 4; ++k) h = mix_word(h, lanes_[k]);
  // The tail's words, the last one padded with zeros.
  for (unsigned at = 0; at < tail_size_; at += 8) {
    unsigned char word[8] = {};
    std::memcpy(word, tail_ + at, tail_size_ - at < 8 ? tail_size_ - at : 8);
    h = mix_word(h, load_word(word));
  }
  // The length tells apart contents that the padding makes alike: one byte "a" and "a" with a zero
  // byte after it give the same padded word, but lengths 1 and 2.
  h ^= length_;
  h ^= h >> 30;
  h *= kMul2;
  h ^= h >> 27;
  h *= 0x94d049bb133111ebull;
  h ^= h >> 31;
  return h;
}

std::int32_t file_fingerprint(const char *path, FileFingerprint *out) noexcept {
  if (out == nullptr) return kFileIoError;
  *out = FileFingerprint();
  // native_path() may throw for want of memory, and an exception leaving a noexcept function would
  // end the program.
  try {
    std::intptr_t handle = os_file::kNoHandle;
    std::int32_t rc = os_file::open_read(native_path(path), &handle);
    if (rc != 0) return rc;
    rc = fingerprint_handle(handle, out, false);
    os_file::close_read(handle);
    if (rc != 0) *out = FileFingerprint();
    return rc;
  } catch (...) {
    return kFileNoMemory;
  }
}

bool file_unchanged(const char *path, const FileFingerprint &recorded) noexcept {
  bool same = false;
  // The code is dropped: a comparison that failed leaves `same` false, so the file counts as
  // changed.
  file_compare(path, recorded, &same);
  return same;
}

std::int32_t file_compare(const char *path, const FileFingerprint &recorded, bool *same) noexcept {
  *same = false;
  // Without a valid record, or when the file cannot be opened, the answer is "not the same" rather
  // than an error.
  if (!recorded.valid) return kFileOk;
  std::intptr_t handle = os_file::kNoHandle;
  try {
    if (os_file::open_read(native_path(path), &handle) != 0) return kFileOk;
  } catch (...) {
    return kFileNoMemory;
  }
  FileFingerprint now;
  bool equal = os_file::stat_handle(handle, &now) == 0 && fingerprint_same_state(now, recorded);
  std::int32_t rc = kFileOk;
  // A hash was recorded only where the time could not be relied on, so there equal state is not
  // enough and the contents are read again. A failure while reading is returned, with `same`
  // false.
  if (equal && recorded.hashed) {
    std::uint64_t hash = 0;
    const std::int32_t hashed = hash_handle(handle, &hash);
    rc = hashed;
    equal = hashed == 0 && hash == recorded.content_hash;
  }
  os_file::close_read(handle);
  *same = equal;
  return rc;
}

std::int32_t file_read_all(const char *path, FileData *out, FileFingerprint *fingerprint) noexcept {
  if (out == nullptr) return kFileIoError;
  *out = FileData();
  if (fingerprint) *fingerprint = FileFingerprint();
  std::intptr_t handle = os_file::kNoHandle;
  try {
    std::int32_t rc = os_file::open_read(native_path(path), &handle);
    if (rc != 0) return rc;
  } catch (...) {
    return kFileNoMemory;
  }
  FileFingerprint fp;
  std::int32_t rc = os_file::stat_handle(handle, &fp);
  char *data = nullptr;
  std::size_t used = 0;
  std::size_t capacity = 0;
  if (rc == 0 && fp.size > 0) {
    // The bound keeps the cast below from cutting the size and the first doubling of the capacity
    // from overflowing.
    if (fp.size >= SIZE_MAX / 2) {
      rc = kFileNoMemory;
    } else {
      capacity = static_cast<std::size_t>(fp.size);
      data = static_cast<char *>(mem_alloc(capacity));
      if (data == nullptr) rc = kFileNoMemory;
    }
  }
  // Read to the end of the file, growing the buffer should it have grown.
  while (rc == 0) {
    // A full buffer is usually the whole file, so a small read on the stack looks for the end
    // before anything grows. If a file of 100 bytes has gained 50, the probe gets 50 and the
    // capacity becomes 100 + 4096 = 4196; growing by at least the probe's size always leaves room
    // for its bytes.
    if (used == capacity) {
      char probe[4096];
      std::size_t got = 0;
      rc = read_some(handle, probe, sizeof probe, &got);
      if (rc != 0 || got == 0) break;
      std::size_t grown = capacity + (capacity > sizeof probe ? capacity : sizeof probe);
      char *bigger = static_cast<char *>(mem_realloc(data, grown));
      // `data` still holds the old buffer here, and the failure path below frees it.
      if (bigger == nullptr) {
        rc = kFileNoMemory;
        break;
      }
      data = bigger;
      capacity = grown;
      std::memcpy(data + used, probe, got);
      used += got;
      continue;
    }
    std::size_t got = 0;
    rc = read_some(handle, data + used, capacity - used, &got);
    if (rc != 0 || got == 0) break;
    used += got;
  }
  os_file::close_read(handle);
  if (rc != 0) {
    mem_free(data);
    return rc;
  }
  if (fingerprint) {
    // The time and identity of the open file, with exactly the bytes read.
    fp.size = used;
    if (is_racy(fp)) {
      ContentHash hash;
      // Must come before the line ends are translated, because file_compare() hashes the bytes as
      // they are in the file.
      if (used) hash.update(data, used);
      fp.content_hash = hash.value();
      fp.hashed = true;
    }
    fp.valid = true;
    *fingerprint = fp;
  }
  used = used ? crlf_to_lf(data, used) : 0;
  // Empty contents are given as a null pointer, also when the file shrank to nothing after its
  // size was taken.
  if (used == 0) {
    mem_free(data);
    data = nullptr;
  }
  // The buffer now belongs to the caller, who gives it back with file_data_release().
  out->data = data;
  out->size = used;
  return 0;
}

void file_data_release(FileData *data) noexcept {
  if (data == nullptr) return;
  mem_free(data->data);
  *data = FileData();
}

BlockReader::~BlockReader() {
  close();
}

std::int32_t BlockReader::open(const char *path) noexcept {
  // A reader that has met the end is refused even after close(), which does not clear `at_end_`.
  if (buffer_ != nullptr || at_end_) return kFileIoError;
  buffer_ = static_cast<char *>(mem_alloc(kBlockSize));
  if (buffer_ == nullptr) return kFileNoMemory;
  std::int32_t rc;
  try {
    rc = os_file::open_read(native_path(path), &handle_);
  } catch (...) {
    rc = kFileNoMemory;
  }
  if (rc != 0) {
    // With no handle set, close() only frees the buffer.
    handle_ = kNoHandle;
    close();
  }
  return rc;
}

std::int32_t BlockReader::open_standard_input() noexcept {
  if (buffer_ != nullptr || at_end_) return kFileIoError;
  buffer_ = static_cast<char *>(mem_alloc(kBlockSize));
  if (buffer_ == nullptr) return kFileNoMemory;
  handle_ = os_file::standard_input();
  // Keeps next() and close() from closing the process's standard input.
  owns_handle_ = false;
  return 0;
}

// The piece handed out lies in `buffer_`, so it lasts only until the next call or close().
std::int32_t BlockReader::next(const char **data, std::size_t *size) noexcept {
  if (!is_open()) return at_end_ ? kFileEndOfFile : kFileIoError;
  for (;;) {
    std::size_t start = 0;
    // The byte held back goes in front of the new block, so a pair split between reads is still
    // found: "a\r" and "\nb" are delivered as "a" and "\nb".
    if (held_ != 0) {
      buffer_[0] = held_;
      start = 1;
      held_ = 0;
    }
    std::size_t got = 0;
    std::int32_t rc = read_some(handle_, buffer_ + start, kBlockSize - start, &got);
    if (rc != 0) return kFileIoError;
    if (got == 0) {
      // The end: close the file at once.
      if (owns_handle_) os_file::close_read(handle_);
      // Forgetting the handle keeps close() from closing it again; the buffer stays, as a last
      // byte may yet be delivered from it.
      handle_ = kNoHandle;
      at_end_ = true;
      if (start == 0) return kFileEndOfFile;
      // The byte held back was the file's last: an end-of-file mark is not
      // delivered; a carriage return stands alone.
      if (buffer_[0] == kEndOfFileMark) return kFileEndOfFile;
      *data = buffer_;
      *size = 1;
      return 0;
    }
    std::size_t total = crlf_to_lf(buffer_, start + got);
    if (buffer_[total - 1] == '\r' || buffer_[total - 1] == kEndOfFileMark) {
      // A carriage return may pair with a line feed at the start of the
      // next block, and an end-of-file mark may be the file's last byte.
      held_ = buffer_[total - 1];
      --total;
    }
    // Happens when a read gave a single byte and it was held back; reading on avoids delivering an
    // empty piece.
    if (total == 0) continue;
    *data = buffer_;
    *size = total;
    return 0;
  }
}

// May be called repeatedly: the handle and buffer are reset once given up.
void BlockReader::close() noexcept {
  if (handle_ != kNoHandle && owns_handle_) os_file::close_read(handle_);
  handle_ = kNoHandle;
  mem_free(buffer_);
  buffer_ = nullptr;
}

}  // namespace dadoz
