// The platform identifier from the system's version call.
#include <windows.h>

#include "platform/system.h"

namespace dadoz {

std::int32_t platform_identifier() noexcept {
  OSVERSIONINFOA info;
  ZeroMemory(&info, sizeof info);
  // The version call fails unless the structure's size is set, and zeroing afterwards would erase
  // it.
  info.dwOSVersionInfoSize = sizeof info;
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#endif
  if (!GetVersionExA(&info)) return -1;
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
  switch (info.dwPlatformId) {
    case VER_PLATFORM_WIN32s:
      return kPlatformWin32s;
    case VER_PLATFORM_WIN32_WINDOWS:
      return kPlatformWin95;
    case VER_PLATFORM_WIN32_NT:
      return kPlatformNt;
    default:
      // An identifier without a constant here passes through unchanged; platform_name() then gives
      // null for it, as it does for -1.
      return static_cast<std::int32_t>(info.dwPlatformId);
  }
}

}  // namespace dadoz
