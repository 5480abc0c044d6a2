// Which platform the library runs on, and which platform names apply to it.
//
// On Windows the answer comes from the system's version call. Elsewhere the
// environment variable DADOZ_PLATFORM chooses it: "win32s" (0), "win95" (1)
// or "nt" (2), compared without regard to letter case. Unset, empty or any
// other value is treated as "nt", so maps read and write their full layout.
#pragma once

#include <cstdint>

namespace dadoz {

inline constexpr std::int32_t kPlatformWin32s = 0;
inline constexpr std::int32_t kPlatformWin95 = 1;
inline constexpr std::int32_t kPlatformNt = 2;

// The platform identifier: 0 Win32s, 1 Windows 95, 2 Windows NT. When the
// version call fails on Windows the result is -1.
std::int32_t platform_identifier() noexcept;

// "nt" for identifier 2, "win95" for 1; null for anything else (Win32s, or
// when the version call fails). The text is static.
const char *platform_name() noexcept;

// 1 when `name` (compared without regard to ASCII case) applies to this
// system: exactly "win32", "win95", "nt", "windows" and "netware". 0 for
// anything else, for an empty text and for null.
std::int32_t platform_name_accepted(const char *name) noexcept;

}  // namespace dadoz
