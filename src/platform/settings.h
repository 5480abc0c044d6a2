// Installer settings read from a named location (the user's profile, the
// registry or an initialisation file), and the shared-home check built on it.
#pragma once

#include <cstdint>

namespace dadoz {

// Codes of setting_read besides 0.
inline constexpr std::int32_t kSettingMissing = 6;      // missing or empty in a profile file
inline constexpr std::int32_t kSettingNotSettings = 7;  // a file that is not an ".ini" file
inline constexpr std::int32_t kSettingNoFile = 20;      // ... and cannot be opened
inline constexpr std::int32_t kSettingWriteProtected = 21;
inline constexpr std::int32_t kSettingNotFound = 22;  // registry key or value missing
inline constexpr std::int32_t kSettingBadName = 23;   // a file path without a base name
inline constexpr std::int32_t kSettingAccessDenied = 27;
inline constexpr std::int32_t kSettingFailure = 29;  // platform name refused, any other failure
inline constexpr std::int32_t kSettingSharing = 53;
inline constexpr std::int32_t kSettingLock = 54;

// Reads the setting `name` from `location` for the platform `platform_name`
// into `destination` (terminated):
// - no location (null or ""): for "win95", "nt" and "win32" the same as
//   "$ZANTOR"; for "windows" and "netware" the key `name` of the user
//   profile's section "Zantor";
// - "$ZANTOR" (any case): the value `name` of the local machine's key
//   "SOFTWARE\ZANTOR"; another "$..." text: the value `name` of the key
//   "SYSTEM\CurrentControlSet\Control\Session Manager\Environment" (29 for
//   "win95"); a value that does not fit 1024 bytes with its zero gives 29.
//   The destination must hold 1024 bytes for these reads whatever
//   `destination_length` says (every reader in the library gives that
//   much);
// - a path whose extension is "ini" (any case): the key `name` of `section`
//   ("Zantor" when null or "") of that file;
// - any other path: 20 when it cannot be opened for reading, else 7.
// An empty `name` reads the list of the section's key names (zero-separated,
// ended by two zeros) from a profile file. Profile reads are limited to
// `destination_length` characters (cut values, as the profile call cuts;
// a length of 0 reads nothing and leaves the destination as it was); they
// give 6 for an empty result. A null destination gives 29. Registry failures give 22 (not found),
// 27 (access denied), 21, 53, 54, or 29. A platform name this system does not accept gives 29; a
// path without a base name 23.
std::int32_t setting_read(const char *name, const char *location, const char *section,
                          char *destination, std::uint16_t destination_length,
                          const char *platform_name) noexcept;

// The shared home: the user profile's "ZAN_CONFIG" names where to look for
// "SHARED_ZANTOR_HOME" (section "KVRM" of an ".ini" file). `destination`
// holds 1024 characters. 0 with the shared home in it, or the first failing
// setting_read code (the destination then empty when "ZAN_CONFIG" failed).
std::int32_t shared_home_lookup(char *destination) noexcept;

// 1 when shared_home_lookup gives 0, else 0.
std::int32_t shared_home_configured() noexcept;

}  // namespace dadoz
