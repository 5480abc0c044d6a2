// Win32 backend of the message reader's file access: the system's own file
// calls, the path used as it stands.
#ifdef _WIN32

#include <windows.h>

#include "messages/message_io.h"

namespace dadoz {

bool message_io_open(MessageIo *io, const char *path) {
  io->handle = 0;
  if (path == nullptr || path[0] == '\0') return false;
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_FLAG_RANDOM_ACCESS, nullptr);
  // CreateFileA reports failure as INVALID_HANDLE_VALUE, which is not zero; stored, it would pass
  // for an open file.
  if (file == INVALID_HANDLE_VALUE) return false;
  io->handle = reinterpret_cast<std::intptr_t>(file);
  return true;
}

bool message_io_size(MessageIo *io, std::uint64_t *size) {
  if (io->handle == 0) return false;
  DWORD high = 0;
  const DWORD low = GetFileSize(reinterpret_cast<HANDLE>(io->handle), &high);
  // 0xFFFFFFFF can also be the genuine low half of a size, so only the last error tells failure
  // from success.
  if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return false;
  *size = (static_cast<std::uint64_t>(high) << 32) | low;
  return true;
}

// Seeking and reading are separate calls sharing the handle's file pointer, so calls on one record
// must not overlap.
bool message_io_read(MessageIo *io, std::uint64_t offset, void *destination, std::size_t size) {
  // ReadFile takes a 32-bit count; a larger size would be cut by the cast.
  if (io->handle == 0 || size > 0xFFFFFFFFu) return false;
  HANDLE file = reinterpret_cast<HANDLE>(io->handle);
  // The offset goes in as two halves: 0x100000200 gives high 1 and low 0x200.
  LONG high = static_cast<LONG>(offset >> 32);
  const DWORD low =
      SetFilePointer(file, static_cast<LONG>(offset & 0xFFFFFFFFu), &high, FILE_BEGIN);
  if (low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) return false;
  DWORD read = 0;
  if (!ReadFile(file, destination, static_cast<DWORD>(size), &read, nullptr)) return false;
  // ReadFile also succeeds when the file ends early, so the count decides.
  return read == size;
}

void message_io_close(MessageIo *io) {
  if (io->handle != 0) CloseHandle(reinterpret_cast<HANDLE>(io->handle));
  io->handle = 0;
}

bool message_io_is_open(const MessageIo *io) {
  return io->handle != 0;
}

}  // namespace dadoz

#endif
