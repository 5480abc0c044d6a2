#include "platform/posix/file_watch.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

namespace dadoz {
namespace {

// Writes within this many nanoseconds of a read may keep the same time.
constexpr std::int64_t kGranularityNsec = 2'000'000'000;

std::uint64_t content_hash(const std::string &text) {
  std::uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  return h;
}

std::int64_t as_nsec(std::int64_t sec, std::int64_t nsec) {
  return sec * 1'000'000'000 + nsec;
}

bool read_all(const std::string &path, std::string &text, int &error) {
  std::FILE *f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    error = errno;
    return false;
  }
  text.clear();
  char chunk[65536];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, got);
  bool ok = !std::ferror(f);
  error = ok ? 0 : errno;
  std::fclose(f);
  return ok;
}

}  // namespace

FileCheck file_refresh(const std::string &path, FileWatch &watch, std::string &text, int &error) {
  error = 0;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    error = errno;
    watch.valid = false;
    return (error == ENOENT || error == ENOTDIR) ? FileCheck::missing : FileCheck::unreadable;
  }
  if (!S_ISREG(st.st_mode)) {
    error = EISDIR;
    watch.valid = false;
    return FileCheck::unreadable;
  }
  const bool same_print = watch.valid && watch.device == static_cast<std::uint64_t>(st.st_dev) &&
                          watch.inode == static_cast<std::uint64_t>(st.st_ino) &&
                          watch.size == static_cast<std::uint64_t>(st.st_size) &&
                          watch.mtime_sec == st.st_mtim.tv_sec &&
                          watch.mtime_nsec == st.st_mtim.tv_nsec;
  const bool racy = as_nsec(st.st_mtim.tv_sec, st.st_mtim.tv_nsec) + kGranularityNsec >=
                    as_nsec(watch.verified_sec, watch.verified_nsec);
  if (same_print && !racy) return FileCheck::same;

  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  std::string fresh;
  if (!read_all(path, fresh, error)) {
    watch.valid = false;
    return FileCheck::unreadable;
  }
  const std::uint64_t hash = content_hash(fresh);
  watch.verified_sec = now.tv_sec;
  watch.verified_nsec = now.tv_nsec;
  if (same_print && hash == watch.hash && fresh.size() == watch.size) return FileCheck::same;
  watch.valid = true;
  watch.device = static_cast<std::uint64_t>(st.st_dev);
  watch.inode = static_cast<std::uint64_t>(st.st_ino);
  watch.size = fresh.size();
  watch.mtime_sec = st.st_mtim.tv_sec;
  watch.mtime_nsec = st.st_mtim.tv_nsec;
  watch.hash = hash;
  text.swap(fresh);
  return FileCheck::changed;
}

}  // namespace dadoz
