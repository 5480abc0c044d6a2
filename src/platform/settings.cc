#include "platform/settings.h"

#include <cstring>
#include <string>

#include "platform/native_path.h"
#include "platform/os_file.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/system.h"

namespace dadoz {
namespace {

constexpr std::uint32_t kRegistryLimit = 1024;

char fold(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_name(const char *a, const char *b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b)
    if (fold(*a) != fold(*b)) return false;
  return *a == *b;
}

bool empty(const char *text) {
  return text == nullptr || *text == '\0';
}

std::int32_t registry_code(RegStatus status) {
  switch (status) {
    case reg_not_found:
      return kSettingNotFound;
    case reg_access_denied:
      return kSettingAccessDenied;
    case reg_write_protected:
      return kSettingWriteProtected;
    case reg_sharing_violation:
      return kSettingSharing;
    case reg_lock_violation:
      return kSettingLock;
    default:
      return kSettingFailure;
  }
}

std::int32_t from_registry(const char *key_path, const char *name, char *destination) {
  RegKey *key = nullptr;
  if (RegStatus opened = registry_open(key_path, &key); opened != reg_ok)
    return registry_code(opened);
  char buffer[kRegistryLimit];
  std::uint32_t size = sizeof buffer;
  RegStatus got = registry_query(key, name, nullptr, buffer, &size);
  registry_close(key);
  if (got != reg_ok) return registry_code(got);
  // The text with its terminating zero must fit the registry limit (the
  // destination holds that much whatever length the caller gave).
  std::uint32_t text = (size > 0 && buffer[size - 1] == '\0') ? size - 1 : size;
  if (text + 1 > kRegistryLimit) return kSettingFailure;
  std::memcpy(destination, buffer, text);
  destination[text] = '\0';
  return 0;
}

std::int32_t profile_result(std::uint32_t count) {
  return count == 0 ? kSettingMissing : 0;
}

}  // namespace

std::int32_t setting_read(const char *name, const char *location, const char *section,
                          char *destination, std::uint16_t destination_length,
                          const char *platform_name) noexcept {
  if (platform_name_accepted(platform_name) == 0) return kSettingFailure;
  if (destination == nullptr) return kSettingFailure;
  // The length limits profile reads only (0: nothing is read, 6); a registry
  // read fills the 1024 bytes the destination always holds.
  if (destination_length > 0) destination[0] = '\0';
  const char *key = empty(name) ? nullptr : name;
  const bool win32_family = same_name(platform_name, "win95") || same_name(platform_name, "nt") ||
                            same_name(platform_name, "win32");
  if (empty(location)) {
    if (!win32_family)
      return profile_result(
          user_profile_string("Zantor", key, "", destination, destination_length));
    location = "$ZANTOR";
  }

  if (location[0] == '$' && win32_family) {
    destination[0] = '\0';
    if (same_name(location, "$ZANTOR")) return from_registry("SOFTWARE\\ZANTOR", name, destination);
    if (same_name(platform_name, "win95")) return kSettingFailure;
    return from_registry("SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment", name,
                         destination);
  }

  try {
    PathParts parts = path_split(location);
    if (parts.base.empty()) return kSettingBadName;
    if (same_name(parts.ext.c_str(), "ini")) {
      return profile_result(profile_string(empty(section) ? "Zantor" : section, key, "",
                                           destination, destination_length, location));
    }
    // Opened as the file calls open a file to read: a directory is none.
    std::intptr_t file = os_file::kNoHandle;
    if (os_file::open_read(native_path(location), &file) != 0) return kSettingNoFile;
    os_file::close_read(file);
    return kSettingNotSettings;
  } catch (...) {
    return kSettingFailure;
  }
}

std::int32_t shared_home_lookup(char *destination) noexcept {
  if (destination == nullptr) return kSettingFailure;
  char location[1024];
  std::int32_t code = setting_read("ZAN_CONFIG", nullptr, "Zantor", location, 1023, "windows");
  if (code != 0) {
    destination[0] = '\0';
    return code;
  }
  return setting_read("SHARED_ZANTOR_HOME", location, "KVRM", destination, 1023, "win32");
}

std::int32_t shared_home_configured() noexcept {
  char home[1024];
  return shared_home_lookup(home) == 0 ? 1 : 0;
}

}  // namespace dadoz
