// POSIX backend of the message reader's file access. The path is made
// native by the platform layer (backslashes become slashes, letter case
// is matched as on Windows); blocks are read with pread.
#ifndef _WIN32

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "messages/message_io.h"
#include "platform/native_path.h"

namespace dadoz {

// The handle is zeroed first and set only after every check has passed, so a failed open leaves a
// closed record. A record that is still open must be closed before this call, because its handle
// is overwritten.
bool message_io_open(MessageIo *io, const char *path) {
  io->handle = 0;
  std::string native;
  // Building the path string can throw; callers expect only true or false.
  try {
    native = native_path(path);
  } catch (...) {
    return false;
  }
  if (native.empty()) return false;
  int fd;
  do {
    fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  struct stat st;
  // open() with O_RDONLY also succeeds on a directory, so anything but a regular file is turned
  // away here.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  // Descriptor 0 is valid and is kept as 1, leaving 0 to mean closed.
  io->handle = static_cast<std::intptr_t>(fd) + 1;
  return true;
}

bool message_io_size(MessageIo *io, std::uint64_t *size) {
  if (io->handle <= 0) return false;
  struct stat st;
  if (::fstat(static_cast<int>(io->handle - 1), &st) != 0 || st.st_size < 0) return false;
  *size = static_cast<std::uint64_t>(st.st_size);
  return true;
}

bool message_io_read(MessageIo *io, std::uint64_t offset, void *destination, std::size_t size) {
  if (io->handle <= 0) return false;
  auto *out = static_cast<unsigned char *>(destination);
  std::size_t done = 0;
  // pread may deliver less than asked: if 200 of 512 bytes arrive from offset 1024, the next turn
  // asks for 312 at 1224.
  while (done < size) {
    const ssize_t n = ::pread(static_cast<int>(io->handle - 1), out + done, size - done,
                              static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    // Zero means end of file; the destination may then be partly filled.
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

void message_io_close(MessageIo *io) {
  if (io->handle > 0) ::close(static_cast<int>(io->handle - 1));
  // Makes a second close harmless.
  io->handle = 0;
}

bool message_io_is_open(const MessageIo *io) {
  return io->handle > 0;
}

}  // namespace dadoz

#endif
