// The file system calls on Windows.
#include <windows.h>

#include <cstring>

#include "platform/file_errors.h"
#include "platform/files.h"
#include "platform/native_path.h"
#include "platform/os_file.h"
#include "platform/system.h"

namespace dadoz {
namespace os_file {
namespace {

HANDLE handle_of(std::intptr_t handle) noexcept {
  return reinterpret_cast<HANDLE>(handle);
}

std::intptr_t to_handle(HANDLE h) noexcept {
  return reinterpret_cast<std::intptr_t>(h);
}

// 100-nanosecond units since 1601 to seconds and nanoseconds since 1970.
void split_filetime(const FILETIME &ft, std::int64_t *sec, std::int64_t *nsec) noexcept {
  constexpr std::int64_t kEpochDelta = 116444736000000000LL;
  std::int64_t ticks =
      static_cast<std::int64_t>((static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) |
                                ft.dwLowDateTime) -
      kEpochDelta;
  std::int64_t s = ticks / 10000000LL;
  std::int64_t r = ticks % 10000000LL;
  if (r < 0) {
    r += 10000000LL;
    --s;
  }
  *sec = s;
  *nsec = r * 100;
}

// Windows 95 refuses FILE_SHARE_DELETE as an invalid parameter; only
// Windows NT knows it.
DWORD share_all() noexcept {
  DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
  if (platform_identifier() == kPlatformNt) share |= FILE_SHARE_DELETE;
  return share;
}

using MoveFileExFunction = BOOL(WINAPI *)(LPCSTR, LPCSTR, DWORD);

// MoveFileExA where the system has it: Windows NT. Windows 95's kernel
// exports only a stub that fails, and Win32s has none, so it is looked up
// at run time and not asked for on those systems.
MoveFileExFunction move_file_ex() noexcept {
  if (platform_identifier() != kPlatformNt) return nullptr;
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  if (kernel == nullptr) return nullptr;
  return reinterpret_cast<MoveFileExFunction>(
      reinterpret_cast<void (*)()>(GetProcAddress(kernel, "MoveFileExA")));
}

// Replacement with plain renames, for systems without MoveFileExA, which
// cannot rename over an existing file: the old file is renamed aside,
// the new one takes its name, and only then is the old one deleted. If the
// second rename fails the old file gets its name back. At every moment the
// complete old contents exist under the target's name or the aside name, and
// the complete (already flushed) new contents under the temporary's name or
// the target's; the only window without a file under the target's name is
// between the two renames, and a crash there leaves both files beside it.
BOOL replace_by_renames(const std::string &temp, const std::string &target) noexcept {
  if (GetFileAttributesA(target.c_str()) == INVALID_FILE_ATTRIBUTES) {
    if (GetLastError() != ERROR_FILE_NOT_FOUND) return FALSE;
    return MoveFileA(temp.c_str(), target.c_str());
  }
  // The new file takes the name as the directory holds it, not as the
  // caller spelled it (the names match without regard to case), as a file
  // written in place would keep it.
  std::string stored = target;
  WIN32_FIND_DATAA found;
  if (target.find_first_of("*?") == std::string::npos) {
    HANDLE search = FindFirstFileA(target.c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      FindClose(search);
      const std::size_t cut = target.find_last_of("\\/:");
      stored =
          (cut == std::string::npos ? std::string() : target.substr(0, cut + 1)) + found.cFileName;
    }
  }
  // The temporary's name is new and exclusive, so is this one beside it.
  const std::string aside = temp + ".old";
  if (!MoveFileA(target.c_str(), aside.c_str())) return FALSE;
  if (!MoveFileA(temp.c_str(), stored.c_str())) {
    const DWORD error = GetLastError();
    MoveFileA(aside.c_str(), stored.c_str());
    SetLastError(error);
    return FALSE;
  }
  DeleteFileA(aside.c_str());
  return TRUE;
}

}  // namespace

std::int32_t map_error(int error, std::int32_t missing_code) noexcept {
  switch (static_cast<DWORD>(error)) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return missing_code;
    case ERROR_TOO_MANY_OPEN_FILES:
      return kFileTooManyOpen;
    case ERROR_ACCESS_DENIED:
      return kFileAccessDenied;
    case ERROR_WRITE_PROTECT:
      return kFileWriteProtected;
    case ERROR_SHARING_VIOLATION:
      return kFileSharingViolation;
    case ERROR_LOCK_VIOLATION:
      return kFileLockViolation;
    case ERROR_HANDLE_EOF:
      return kFileEndOfFile;
    case ERROR_INVALID_NAME:
    case ERROR_FILENAME_EXCED_RANGE:  // a name longer than the system keeps
      return kFileInvalidName;
    case ERROR_FILE_CORRUPT:
      return kFileCorrupt;
    default:
      return kFileIoError;
  }
}

std::int32_t open_read(const std::string &native, std::intptr_t *handle) noexcept {
  *handle = kNoHandle;
  if (native.empty()) return kFileIoError;
  HANDLE h = CreateFileA(native.c_str(), GENERIC_READ, share_all(), nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) return map_error(static_cast<int>(GetLastError()), kFileIoError);
  *handle = to_handle(h);
  return 0;
}

std::int32_t read(std::intptr_t handle, void *buffer, std::size_t capacity, std::size_t *got,
                  int *error) noexcept {
  *got = 0;
  DWORD want = capacity > 0x40000000u ? 0x40000000u : static_cast<DWORD>(capacity);
  DWORD n = 0;
  if (!ReadFile(handle_of(handle), buffer, want, &n, nullptr)) {
    DWORD e = GetLastError();
    if (e == ERROR_HANDLE_EOF || e == ERROR_BROKEN_PIPE) return 0;
    *error = static_cast<int>(e);
    return kFileIoError;
  }
  *got = n;
  return 0;
}

void close_read(std::intptr_t handle) noexcept {
  if (handle != kNoHandle) CloseHandle(handle_of(handle));
}

std::intptr_t standard_input() noexcept {
  return to_handle(GetStdHandle(STD_INPUT_HANDLE));
}

std::int32_t stat_handle(std::intptr_t handle, FileFingerprint *out) noexcept {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle_of(handle), &info))
    return map_error(static_cast<int>(GetLastError()), kFileIoError);
  *out = FileFingerprint();
  split_filetime(info.ftLastWriteTime, &out->mtime_sec, &out->mtime_nsec);
  out->size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  out->device = info.dwVolumeSerialNumber;
  out->inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return 0;
}

std::int32_t stat_path(const std::string &native, FileFingerprint *out) noexcept {
  HANDLE h = CreateFileA(native.c_str(), 0, share_all(), nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return map_error(static_cast<int>(GetLastError()), kFileIoError);
  std::int32_t rc = stat_handle(to_handle(h), out);
  CloseHandle(h);
  return rc;
}

std::int64_t now_seconds() noexcept {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  std::int64_t sec = 0, nsec = 0;
  split_filetime(ft, &sec, &nsec);
  return sec;
}

std::string resolve_target(const std::string &target) {
  return target;
}

std::int32_t check_target(const std::string &target, int *error) noexcept {
  DWORD attrs = GetFileAttributesA(target.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES) {
    DWORD e = GetLastError();
    if (e == ERROR_FILE_NOT_FOUND) return 0;
    *error = static_cast<int>(e);
    return map_error(static_cast<int>(e), kFileIoError);
  }
  if (attrs & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) {
    *error = ERROR_ACCESS_DENIED;
    return kFileAccessDenied;
  }
  return 0;
}

std::size_t name_room(const std::string &target) noexcept {
  constexpr std::size_t kNameMax = 255;
  // The ANSI file calls take paths of at most MAX_PATH - 1 characters,
  // counted on the full path the system makes of a relative one. Without
  // MoveFileExA the old file also steps aside to the temporary's name and
  // ".old" (replace_by_renames).
  const std::size_t limit = MAX_PATH - 1 - (move_file_ex() == nullptr ? 4 : 0);
  char full[2 * MAX_PATH];
  const DWORD n = GetFullPathNameA(target.c_str(), sizeof full, full, nullptr);
  if (n == 0 || n >= sizeof full) return kNameMax;  // the create reports it
  const char *slash = std::strrchr(full, '\\');
  const std::size_t dir = slash == nullptr ? 0 : static_cast<std::size_t>(slash - full) + 1;
  if (dir >= limit) return 0;
  return limit - dir < kNameMax ? limit - dir : kNameMax;
}

std::int32_t create_temp(const std::string &, const std::string &temp, std::intptr_t *handle,
                         int *error) noexcept {
  *handle = kNoHandle;
  // CREATE_NEW fails on any existing name, a link included.
  HANDLE h = CreateFileA(temp.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD e = GetLastError();
    *error = static_cast<int>(e);
    if (e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS) return -1;
    return map_error(static_cast<int>(e), kFileIoError);
  }
  *handle = to_handle(h);
  return 0;
}

std::int32_t write_all(std::intptr_t handle, const char *data, std::size_t size,
                       int *error) noexcept {
  while (size > 0) {
    DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
    DWORD n = 0;
    if (!WriteFile(handle_of(handle), data, chunk, &n, nullptr)) {
      *error = static_cast<int>(GetLastError());
      return kFileIoError;
    }
    if (n == 0) {
      *error = ERROR_DISK_FULL;
      return kFileIoError;
    }
    data += n;
    size -= n;
  }
  return 0;
}

std::int32_t sync(std::intptr_t handle, int *error) noexcept {
  if (!FlushFileBuffers(handle_of(handle))) {
    *error = static_cast<int>(GetLastError());
    return kFileIoError;
  }
  return 0;
}

std::int32_t copy_mode(const std::string &target, const std::string &temp, std::intptr_t,
                       int *error) noexcept {
  DWORD attrs = GetFileAttributesA(target.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES) return 0;
  DWORD keep = attrs & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                        FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
  if (keep == 0) return 0;
  if (!SetFileAttributesA(temp.c_str(), keep)) {
    *error = static_cast<int>(GetLastError());
    return kFileIoError;
  }
  return 0;
}

std::int32_t close_written(std::intptr_t handle, int *error) noexcept {
  if (!CloseHandle(handle_of(handle))) {
    *error = static_cast<int>(GetLastError());
    return kFileIoError;
  }
  return 0;
}

std::int32_t replace(const std::string &temp, const std::string &target, int *error) noexcept {
  static const MoveFileExFunction move = move_file_ex();
  BOOL moved = FALSE;
  if (move != nullptr) {
    moved = move(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!moved && GetLastError() == ERROR_CALL_NOT_IMPLEMENTED)
      moved = replace_by_renames(temp, target);
  } else {
    moved = replace_by_renames(temp, target);
  }
  if (!moved) {
    *error = static_cast<int>(GetLastError());
    return kFileIoError;
  }
  return 0;
}

void sync_directory(const std::string &) noexcept {}

void remove(const std::string &native) noexcept {
  DWORD attrs = GetFileAttributesA(native.c_str());
  if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_READONLY))
    SetFileAttributesA(native.c_str(), attrs & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  DeleteFileA(native.c_str());
}

int default_test_error() noexcept {
  return ERROR_WRITE_FAULT;
}

}  // namespace os_file

std::int32_t file_size(const char *path, std::uint64_t *size) noexcept {
  if (size) *size = 0;
  if (path == nullptr || path[0] == '\0') return kFileIoError;
  HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    return os_file::map_error(static_cast<int>(GetLastError()), kFileIoError);
  // GetFileSize (GetFileSizeEx is not on Windows 95): all bits of the low
  // word set is a failure only when the system reports an error.
  std::int32_t rc = 0;
  DWORD high = 0;
  SetLastError(NO_ERROR);
  const DWORD low = GetFileSize(h, &high);
  const DWORD e = low == INVALID_FILE_SIZE ? GetLastError() : NO_ERROR;
  if (e == ERROR_ACCESS_DENIED)
    rc = kFileAccessDenied;
  else if (e != NO_ERROR)
    rc = kFileIoError;
  else if (size)
    *size = (static_cast<std::uint64_t>(high) << 32) | low;
  CloseHandle(h);
  return rc;
}

std::int32_t file_delete(const char *path) noexcept {
  if (path == nullptr || path[0] == '\0') return 0;
  // Make the file writable (clear read-only), then delete it. A delete that
  // fails leaves the file as it was, read-only again.
  DWORD attrs = GetFileAttributesA(path);
  const bool cleared =
      attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_READONLY) &&
      SetFileAttributesA(path, attrs & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  if (!DeleteFileA(path)) {
    const DWORD e = GetLastError();
    if (cleared) SetFileAttributesA(path, attrs);
    return os_file::map_error(static_cast<int>(e), 0);
  }
  return 0;
}

}  // namespace dadoz
