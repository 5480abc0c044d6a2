// The registry on Windows: the system's registry calls under the local machine.
#include <windows.h>

#include "platform/registry.h"

namespace dadoz {
namespace {

RegStatus status_of(LONG error) {
  switch (error) {
    case ERROR_SUCCESS:
      return reg_ok;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return reg_not_found;
    case ERROR_ACCESS_DENIED:
      return reg_access_denied;
    case ERROR_WRITE_PROTECT:
      return reg_write_protected;
    case ERROR_SHARING_VIOLATION:
      return reg_sharing_violation;
    case ERROR_LOCK_VIOLATION:
      return reg_lock_violation;
    case ERROR_MORE_DATA:
      return reg_more_data;
    default:
      return reg_failure;
  }
}

}  // namespace

RegStatus registry_open(const char *subkey, RegKey **out) noexcept {
  if (out == nullptr) return reg_failure;
  *out = nullptr;
  HKEY key = nullptr;
  // Only values are read: a key whose other rights (listing its subkeys,
  // notifications) are withheld still opens.
  LONG error =
      RegOpenKeyExA(HKEY_LOCAL_MACHINE, subkey == nullptr ? "" : subkey, 0, KEY_QUERY_VALUE, &key);
  if (error != ERROR_SUCCESS) return status_of(error);
  *out = reinterpret_cast<RegKey *>(key);
  return reg_ok;
}

RegStatus registry_query(RegKey *key, const char *name, std::uint32_t *type, void *data,
                         std::uint32_t *size) noexcept {
  if (key == nullptr || size == nullptr) return reg_failure;
  DWORD value_type = 0;
  DWORD value_size = *size;
  LONG error = RegQueryValueExA(reinterpret_cast<HKEY>(key), name == nullptr ? "" : name, nullptr,
                                &value_type, static_cast<LPBYTE>(data), &value_size);
  if (error == ERROR_SUCCESS || error == ERROR_MORE_DATA) {
    *size = value_size;
    if (type != nullptr) *type = value_type;
  }
  return status_of(error);
}

void registry_close(RegKey *key) noexcept {
  if (key != nullptr) RegCloseKey(reinterpret_cast<HKEY>(key));
}

// The system's registry keeps nothing of the library's.
void registry_cache_clear() noexcept {}

}  // namespace dadoz
