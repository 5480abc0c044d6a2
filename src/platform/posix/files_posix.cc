// The file system calls on POSIX systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>

#include "platform/file_errors.h"
#include "platform/files.h"
#include "platform/native_path.h"
#include "platform/os_file.h"

namespace dadoz {
namespace os_file {
namespace {

int fd_of(std::intptr_t handle) noexcept {
  return static_cast<int>(handle);
}

void fill_from_stat(const struct stat &st, FileFingerprint *out) noexcept {
  *out = FileFingerprint();
  out->mtime_sec = static_cast<std::int64_t>(st.st_mtim.tv_sec);
  out->mtime_nsec = static_cast<std::int64_t>(st.st_mtim.tv_nsec);
  out->size = static_cast<std::uint64_t>(st.st_size);
  out->device = static_cast<std::uint64_t>(st.st_dev);
  out->inode = static_cast<std::uint64_t>(st.st_ino);
}

std::string directory_of(const std::string &path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

std::int32_t map_error(int error, std::int32_t missing_code) noexcept {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return missing_code;
    case EMFILE:
    case ENFILE:
      return kFileTooManyOpen;
    case EACCES:
    case EPERM:
    case EISDIR:
      return kFileAccessDenied;
    case EROFS:
      return kFileWriteProtected;
    case ETXTBSY:
    case EBUSY:
      return kFileSharingViolation;
    case ENOLCK:
    case EDEADLK:
      return kFileLockViolation;
    case ENAMETOOLONG:
    case EILSEQ:
    case EINVAL:
      return kFileInvalidName;
#ifdef EUCLEAN
    case EUCLEAN:
      return kFileCorrupt;
#endif
    default:
      return kFileIoError;
  }
}

std::int32_t open_read(const std::string &native, std::intptr_t *handle) noexcept {
  *handle = kNoHandle;
  if (native.empty()) return kFileIoError;
  // Not blocking on a pipe without a writer; switched back after the open.
  int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return map_error(errno, kFileIoError);
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    // A directory is not a file to read (Windows refuses to open one).
    ::close(fd);
    return kFileAccessDenied;
  }
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  *handle = fd;
  return 0;
}

std::int32_t read(std::intptr_t handle, void *buffer, std::size_t capacity, std::size_t *got,
                  int *error) noexcept {
  *got = 0;
  if (capacity > static_cast<std::size_t>(INT_MAX)) capacity = INT_MAX;
  for (;;) {
    ssize_t n = ::read(fd_of(handle), buffer, capacity);
    if (n >= 0) {
      *got = static_cast<std::size_t>(n);
      return 0;
    }
    if (errno == EINTR) continue;
    *error = errno;
    return kFileIoError;
  }
}

void close_read(std::intptr_t handle) noexcept {
  if (handle != kNoHandle) ::close(fd_of(handle));
}

std::intptr_t standard_input() noexcept {
  return STDIN_FILENO;
}

std::int32_t stat_handle(std::intptr_t handle, FileFingerprint *out) noexcept {
  struct stat st;
  if (fstat(fd_of(handle), &st) != 0) return map_error(errno, kFileIoError);
  fill_from_stat(st, out);
  return 0;
}

std::int32_t stat_path(const std::string &native, FileFingerprint *out) noexcept {
  struct stat st;
  if (::stat(native.c_str(), &st) != 0) return map_error(errno, kFileIoError);
  fill_from_stat(st, out);
  return 0;
}

std::int64_t now_seconds() noexcept {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<std::int64_t>(ts.tv_sec);
}

std::string resolve_target(const std::string &target) {
  struct stat st;
  if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return target;
  char *real = realpath(target.c_str(), nullptr);
  if (real != nullptr) {
    std::string resolved(real);
    std::free(real);
    return resolved;
  }
  // A link to no file: the file it names is made, as writing through the
  // link would make it. Each link's text counts from the link's directory.
  std::string path = target;
  for (int hops = 0; hops < 40; ++hops) {
    if (lstat(path.c_str(), &st) != 0) return errno == ENOENT ? path : target;
    if (!S_ISLNK(st.st_mode)) break;
    std::string text(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, '\0');
    const ssize_t n = readlink(path.c_str(), text.data(), text.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= text.size()) break;
    text.resize(static_cast<std::size_t>(n));
    path = text[0] == '/' ? text : directory_of(path) + "/" + text;
  }
  return target;
}

std::int32_t check_target(const std::string &target, int *error) noexcept {
  struct stat st;
  if (::stat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      *error = EISDIR;
      return kFileAccessDenied;
    }
    // Writing in place would be refused: so is the replacement.
    if (access(target.c_str(), W_OK) != 0) {
      *error = errno;
      return map_error(errno, kFileIoError);
    }
  } else if (errno != ENOENT) {
    *error = errno;
    return map_error(errno, kFileIoError);
  }
  return 0;
}

std::size_t name_room(const std::string &) noexcept {
  return 255;
}

std::int32_t create_temp(const std::string &target, const std::string &temp, std::intptr_t *handle,
                         int *error) noexcept {
  *handle = kNoHandle;
  // Over an existing file the temporary starts private and takes the
  // target's owner and mode before anything is written to it, so nobody the
  // target shuts out can read the new contents; a new file gets 0666 less
  // the umask, as any new file.
  struct stat st;
  const bool replacing = ::stat(target.c_str(), &st) == 0;
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  replacing ? 0600 : 0666);
  if (fd < 0) {
    *error = errno;
    if (errno == EEXIST) return -1;
    return map_error(errno, kFileIoError);
  }
  *handle = fd;
  if (replacing && copy_mode(target, temp, fd, error) != 0) {
    ::close(fd);
    ::unlink(temp.c_str());
    *handle = kNoHandle;
    return kFileIoError;
  }
  return 0;
}

std::int32_t write_all(std::intptr_t handle, const char *data, std::size_t size,
                       int *error) noexcept {
  while (size > 0) {
    std::size_t chunk = size > static_cast<std::size_t>(INT_MAX) ? INT_MAX : size;
    ssize_t n = ::write(fd_of(handle), data, chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      *error = errno;
      return kFileIoError;
    }
    if (n == 0) {
      *error = ENOSPC;
      return kFileIoError;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

std::int32_t sync(std::intptr_t handle, int *error) noexcept {
  while (fsync(fd_of(handle)) != 0) {
    if (errno == EINTR) continue;
    *error = errno;
    return kFileIoError;
  }
  return 0;
}

std::int32_t copy_mode(const std::string &target, const std::string &, std::intptr_t handle,
                       int *error) noexcept {
  struct stat st;
  if (::stat(target.c_str(), &st) != 0) return 0;  // a new file keeps 0666 less the umask
  struct stat own;
  if (fstat(fd_of(handle), &own) == 0 && (own.st_uid != st.st_uid || own.st_gid != st.st_gid)) {
    // The file stays its owner's and its group's when another user (an
    // administrator) saves it; a user who may not give a file away keeps at
    // least the group where allowed, else the file becomes the saver's. The
    // owner comes before the mode, since a change of owner may clear the
    // set-id bits.
    const bool given = fchown(fd_of(handle), st.st_uid, st.st_gid) == 0 ||
                       fchown(fd_of(handle), static_cast<uid_t>(-1), st.st_gid) == 0;
    static_cast<void>(given);
  }
  if (fchmod(fd_of(handle), st.st_mode & 07777) != 0) {
    *error = errno;
    return kFileIoError;
  }
  return 0;
}

std::int32_t close_written(std::intptr_t handle, int *error) noexcept {
  if (::close(fd_of(handle)) != 0 && errno != EINTR) {
    *error = errno;
    return kFileIoError;
  }
  return 0;
}

std::int32_t replace(const std::string &temp, const std::string &target, int *error) noexcept {
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    *error = errno;
    return kFileIoError;
  }
  return 0;
}

void sync_directory(const std::string &target) noexcept {
  try {
    int fd = ::open(directory_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    ::close(fd);
  } catch (...) {
  }
}

void remove(const std::string &native) noexcept {
  ::unlink(native.c_str());
}

int default_test_error() noexcept {
  return EIO;
}

}  // namespace os_file

namespace {

// A name followed by a separator names a directory. Where a file has that
// name, Windows calls the name invalid (23); this system says "not a
// directory", which would otherwise read as a file that is not there.
std::int32_t open_error(const std::string &native, int error, std::int32_t missing_code) {
  if (error == ENOTDIR && !native.empty() && native.back() == '/') {
    std::string bare = native;
    while (bare.size() > 1 && bare.back() == '/') bare.pop_back();
    struct stat st;
    if (::stat(bare.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) return kFileInvalidName;
  }
  return os_file::map_error(error, missing_code);
}

}  // namespace

std::int32_t file_size(const char *path, std::uint64_t *size) noexcept {
  if (size) *size = 0;
  try {
    std::string native = native_path(path);
    if (native.empty()) return kFileIoError;
    int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return open_error(native, errno, kFileIoError);
    struct stat st;
    std::int32_t rc = 0;
    if (fstat(fd, &st) != 0) {
      int error = errno;
      if (error == EACCES)
        rc = kFileAccessDenied;
      else if (error != 0)
        rc = kFileIoError;
      else if (size)
        *size = ~std::uint64_t{0};
    } else if (S_ISDIR(st.st_mode)) {
      rc = kFileAccessDenied;  // as Windows, which does not open a directory as a file
    } else if (size) {
      *size = static_cast<std::uint64_t>(st.st_size);
    }
    ::close(fd);
    return rc;
  } catch (...) {
    return kFileNoMemory;
  }
}

std::int32_t file_delete(const char *path) noexcept {
  try {
    std::string native = native_path(path);
    if (native.empty()) return 0;
    struct stat st;
    if (lstat(native.c_str(), &st) != 0) return open_error(native, errno, 0);
    if (S_ISDIR(st.st_mode)) return kFileAccessDenied;
    // Make the file writable; never through a link, which would change
    // the file it points to. A delete that fails anyway leaves the file as
    // it was, its mode given back.
    const mode_t mode = st.st_mode & 07777;
    const mode_t writable = mode | S_IRUSR | S_IWUSR;
    const bool changed =
        S_ISREG(st.st_mode) && writable != mode && chmod(native.c_str(), writable) == 0;
    if (unlink(native.c_str()) != 0) {
      const int error = errno;
      if (changed) chmod(native.c_str(), mode);
      return os_file::map_error(error, 0);
    }
    return 0;
  } catch (...) {
    return kFileNoMemory;
  }
}

}  // namespace dadoz
