#include "platform/environment.h"

#include <cstdlib>
#include <cstring>

namespace dadoz {

std::uint32_t environment_read(const char *name, char *buffer, std::uint32_t size) noexcept {
  if (name == nullptr) return 0;
  const char *value = std::getenv(name);
  if (value == nullptr || *value == '\0') return 0;
  std::size_t length = std::strlen(value);
  if (length >= size || buffer == nullptr) {
    return length >= UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(length + 1);
  }
  std::memcpy(buffer, value, length + 1);
  return static_cast<std::uint32_t>(length);
}

}  // namespace dadoz
