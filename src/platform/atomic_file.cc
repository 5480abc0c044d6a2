// Crash-safe replacement: the buffering, line ends, test switches and the
// order of the commit steps. The system calls are the backend's.
#include "platform/atomic_file.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#ifdef DADOZ_WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform/file_errors.h"
#include "platform/native_path.h"
#include "platform/os_file.h"
#include "runtime/alloc.h"

namespace dadoz {
namespace {

constexpr int kTempAttempts = 64;

// Six letters or digits that differ between calls and processes.
std::string random_suffix() {
  static std::uint64_t counter = 0;
  std::uint64_t x =
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
      (++counter * 0x9e3779b97f4a7c15ull) ^ (reinterpret_cast<std::uintptr_t>(&counter) << 16);
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string s;
  for (int i = 0; i < 6; ++i) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdull;
    x ^= x >> 29;
    s.push_back(kChars[x % 62]);
  }
  return s;
}

// What a temporary's name adds to the base: ".", ".tmp" and six characters.
constexpr std::size_t kTempNameExtra = 11;

// ".<base>.tmp<suffix>" in the directory of `target`. The base is cut where
// the name would pass the longest name the system takes there (a name's
// length, and on Windows the whole path's), so a file of a name or path
// that long can still be saved.
std::string temp_name_for(const std::string &target, const std::string &suffix) {
  std::size_t slash = target.find_last_of(os_file::kSeparator == '/' ? "/" : "\\/:");
  std::string dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  const std::size_t room = os_file::name_room(target);
  const std::size_t keep = room > kTempNameExtra ? room - kTempNameExtra : 0;
  if (base.size() > keep) base.resize(keep);
  return dir + "." + base + ".tmp" + suffix;
}

// Removes what saves of `target` that never finished left behind: files
// named ".<base>.tmp" and six more characters beside it. A save killed
// between creating its temporary and renaming it leaves one; the next save
// removes them all before it makes its own, so they never pile up. (A save
// of the same file running at the same moment in another process loses its
// temporary and fails, leaving the file as it was; the change check refuses
// one of two such saves anyway.) Best effort: whatever fails here leaves
// the files for the next save.
void remove_stale_temporaries(const std::string &target) noexcept {
  try {
    const std::string pattern = temp_name_for(target, "");
    const std::size_t slash = pattern.find_last_of(os_file::kSeparator == '/' ? "/" : "\\/:");
    const std::string dir =
        slash == std::string::npos ? std::string() : pattern.substr(0, slash + 1);
    const std::string prefix = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
    auto stale = [&](const char *name) {
      return std::strlen(name) == prefix.size() + 6 &&
             std::strncmp(name, prefix.c_str(), prefix.size()) == 0;
    };
#ifdef DADOZ_WIN32
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((dir + prefix + "??????").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
      if (stale(found.cFileName)) DeleteFileA((dir + found.cFileName).c_str());
    } while (FindNextFileA(search, &found));
    FindClose(search);
#else
    DIR *listing = opendir(dir.empty() ? "." : dir.c_str());
    if (listing == nullptr) return;
    while (const dirent *entry = readdir(listing)) {
      struct stat info;
      // Only plain files of this user: a link or anything else put in the
      // way is left alone (and the exclusive create refuses it).
      if (stale(entry->d_name) &&
          fstatat(dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISREG(info.st_mode) && info.st_uid == geteuid()) {
        try {
          std::remove((dir + entry->d_name).c_str());
        } catch (...) {
        }
      }
    }
    closedir(listing);
#endif
  } catch (...) {
  }
}

}  // namespace

AtomicFile::~AtomicFile() {
  abort();
}

std::int32_t AtomicFile::open(const char *target) noexcept {
  if (is_open() || buffer_ != nullptr) return kFileIoError;
  status_ = 0;
  system_error_ = 0;
  used_ = 0;
  written_ = 0;
  hash_ = ContentHash();
  try {
    target_ = native_path(target);
    if (target_.empty()) return kFileInvalidName;
    target_ = os_file::resolve_target(target_);
    int error = 0;
    std::int32_t rc = os_file::check_target(target_, &error);
    if (rc != 0) {
      system_error_ = error;
      return rc;
    }
    buffer_ = static_cast<char *>(mem_alloc(kBufferSize));
    if (buffer_ == nullptr) return kFileNoMemory;
    remove_stale_temporaries(target_);
    for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
      const std::string *fixed = file_testing::temp_suffix();
      temp_ = temp_name_for(target_, fixed ? *fixed : random_suffix());
      if (file_testing::should_fail(FileOp::create, &error)) {
        rc = kFileIoError;
        break;
      }
      rc = os_file::create_temp(target_, temp_, &handle_, &error);
      if (rc != -1) break;  // -1: the name is taken, try another
    }
    if (rc == -1) rc = kFileIoError;
    if (rc != 0) {
      handle_ = kNoHandle;
      system_error_ = error;
      mem_free(buffer_);
      buffer_ = nullptr;
      temp_.clear();
      return rc;
    }
    return 0;
  } catch (...) {
    mem_free(buffer_);
    buffer_ = nullptr;
    return kFileNoMemory;
  }
}

std::int32_t AtomicFile::fail(int system_error) noexcept {
  if (status_ == 0) {
    status_ = kFileIoError;
    system_error_ = system_error;
  }
  return status_;
}

std::int32_t AtomicFile::flush_buffer() noexcept {
  if (used_ == 0) return 0;
  int error = 0;
  if (file_testing::should_fail(FileOp::write, &error) ||
      os_file::write_all(handle_, buffer_, used_, &error) != 0) {
    // Nothing can come of this file any more: remove it at once.
    fail(error);
    abort();
    return status_;
  }
  hash_.update(buffer_, used_);
  written_ += used_;
  used_ = 0;
  return 0;
}

std::int32_t AtomicFile::write_buffered(const char *data, std::size_t size) noexcept {
  if (status_ != 0) return status_;
  if (!is_open()) return fail(0);
  for (std::size_t i = 0; i < size;) {
    if (used_ >= kBufferSize - 1 && flush_buffer() != 0) return status_;
#ifdef DADOZ_WIN32
    // Text mode: a line feed goes out as carriage return and line feed.
    if (data[i] == '\n') {
      buffer_[used_++] = '\r';
      buffer_[used_++] = '\n';
      ++i;
      continue;
    }
#endif
    std::size_t n = size - i;
    if (n > kBufferSize - used_) n = kBufferSize - used_;
#ifdef DADOZ_WIN32
    const void *lf = std::memchr(data + i, '\n', n);
    if (lf) n = static_cast<std::size_t>(static_cast<const char *>(lf) - (data + i));
#endif
    std::memcpy(buffer_ + used_, data + i, n);
    used_ += n;
    i += n;
  }
  return 0;
}

std::int32_t AtomicFile::put(char c) noexcept {
  if (status_ == 0 && is_open() && c != '\n' && used_ < kBufferSize) {
    buffer_[used_++] = c;
    return 0;
  }
  return write(&c, 1);
}

std::int32_t AtomicFile::commit(FileFingerprint *fingerprint) noexcept {
  if (fingerprint) *fingerprint = FileFingerprint();
  if (!is_open()) return status_ != 0 ? status_ : kFileIoError;
  int error = 0;
  FileFingerprint fp;
  bool ok = status_ == 0 && flush_buffer() == 0;
  if (ok &&
      (file_testing::should_fail(FileOp::flush, &error) || os_file::sync(handle_, &error) != 0))
    ok = fail(error) == 0;
  if (ok && os_file::copy_mode(target_, temp_, handle_, &error) != 0) ok = fail(error) == 0;
#ifndef DADOZ_WIN32
  // The open file is the one that will carry the target's name.
  if (ok && os_file::stat_handle(handle_, &fp) != 0) fp = FileFingerprint();
#endif
  // The file is closed whatever happened; a failed close fails the commit.
  if (is_open()) {
    bool close_fails = file_testing::should_fail(FileOp::close, &error);
    if (os_file::close_written(handle_, &error) != 0 || close_fails)
      if (ok) ok = fail(error) == 0;
    handle_ = kNoHandle;
  }
  if (ok && (file_testing::should_fail(FileOp::rename, &error) ||
             os_file::replace(temp_, target_, &error) != 0))
    ok = fail(error) == 0;
  if (!ok) {
    if (!temp_.empty()) os_file::remove(temp_);
  } else {
    os_file::sync_directory(target_);
#ifdef DADOZ_WIN32
    // Windows may settle the times only at the close.
    if (fingerprint && os_file::stat_path(target_, &fp) != 0) fp = FileFingerprint();
#endif
    if (fingerprint && fp.size == written_) {
      fp.hashed = true;
      fp.content_hash = hash_.value();
      fp.valid = true;
      *fingerprint = fp;
    }
  }
  mem_free(buffer_);
  buffer_ = nullptr;
  temp_.clear();
  return ok ? 0 : status_;
}

void AtomicFile::abort() noexcept {
  if (is_open()) {
    int error = 0;
    os_file::close_written(handle_, &error);
    handle_ = kNoHandle;
    os_file::remove(temp_);
  }
  mem_free(buffer_);
  buffer_ = nullptr;
  temp_.clear();
  used_ = 0;
}

}  // namespace dadoz
