/*
 * Answers whether a file still has the contents the caller last took from it, with one stat call
 * when possible and a full read and hash otherwise. The caller keeps the FileWatch between calls;
 * file_refresh compares the fresh stat with it and updates it. Failures clear the print's valid
 * flag, so the next successful check reads the file anew. The caller's text is replaced only when
 * the result is changed.
 */
#include "platform/posix/file_watch.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "platform/os_file.h"

namespace dadoz {
namespace {

std::uint64_t content_hash(const std::string &text) {
  ContentHash hash;
  hash.update(text.data(), text.size());
  return hash.value();
}

// Signed 64-bit nanoseconds reach about 292 years either side of 1970.
std::int64_t as_nsec(std::int64_t sec, std::int64_t nsec) {
  return sec * 1'000'000'000 + nsec;
}

// `expected` is the size the file had a moment ago: the text is made that
// size at once (it still grows if the file has grown since).
bool read_all(const std::string &path, std::uint64_t expected, std::string &text, int &error) {
  text.clear();
  // The size is only a hint; the max_size() test keeps reserve() from throwing length_error.
  if (expected < text.max_size()) text.reserve(static_cast<std::size_t>(expected));
  std::FILE *f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    error = errno;
    return false;
  }
  char chunk[65536];
  bool ok = true;
  for (;;) {
    // A read a test makes fail fails as a read error of the system would.
    if (file_testing::should_fail(FileOp::read, &error)) {
      ok = false;
      break;
    }
    const std::size_t got = std::fread(chunk, 1, sizeof chunk, f);
    if (got == 0 && std::ferror(f)) {
      ok = false;
      error = errno;
      break;
    }
    file_testing::read_done();
    if (got == 0) break;
    text.append(chunk, got);
  }
  if (ok) error = 0;
  std::fclose(f);
  return ok;
}

}  // namespace

FileCheck file_refresh(const std::string &path, FileWatch &watch, std::string &text, int &error) {
  error = 0;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    error = errno;
    watch.print.valid = false;
    return (error == ENOENT || error == ENOTDIR) ? FileCheck::missing : FileCheck::unreadable;
  }
  // Directories, pipes and devices all report EISDIR and are never opened.
  if (!S_ISREG(st.st_mode)) {
    error = EISDIR;
    watch.print.valid = false;
    return FileCheck::unreadable;
  }
  FileFingerprint now_print;
  now_print.mtime_sec = st.st_mtim.tv_sec;
  now_print.mtime_nsec = st.st_mtim.tv_nsec;
  now_print.size = static_cast<std::uint64_t>(st.st_size);
  now_print.device = static_cast<std::uint64_t>(st.st_dev);
  now_print.inode = static_cast<std::uint64_t>(st.st_ino);
  FileFingerprint &print = watch.print;
  const bool same_print = print.valid && fingerprint_same_state(print, now_print);
  // Writes within this window after a read may keep the same time.
  constexpr std::int64_t kRacyNsec = kFingerprintRacySeconds * 1'000'000'000;
  // With a modification time of 100 s, a read at 101 s is racy (102 >= 101), while one at 103 s
  // lets the stat alone decide.
  const bool racy = as_nsec(st.st_mtim.tv_sec, st.st_mtim.tv_nsec) + kRacyNsec >=
                    as_nsec(watch.verified_sec, watch.verified_nsec);
  if (same_print && !racy) return FileCheck::same;

  // Taken before the read, so a write during the read cannot look older than the verification.
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  std::string fresh;
  if (!read_all(path, static_cast<std::uint64_t>(st.st_size), fresh, error)) {
    watch.print.valid = false;
    return FileCheck::unreadable;
  }
  const std::uint64_t hash = content_hash(fresh);
  watch.verified_sec = now.tv_sec;
  watch.verified_nsec = now.tv_nsec;
  // The verified time has already moved on, so repeated checks of an untouched file stop reading
  // it. A new modification time gives changed even when the bytes are equal.
  if (same_print && hash == print.content_hash && fresh.size() == print.size) {
    return FileCheck::same;
  }
  print = now_print;
  print.valid = true;
  print.size = fresh.size();
  print.hashed = true;
  print.content_hash = hash;
  text.swap(fresh);
  return FileCheck::changed;
}

}  // namespace dadoz
