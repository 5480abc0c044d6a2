/*
 * Passes a read to the system's environment call; a null name gives 0.
 */
#include "platform/environment.h"

#include <windows.h>

namespace dadoz {

std::uint32_t environment_read(const char *name, char *buffer, std::uint32_t size) noexcept {
  if (name == nullptr) return 0;
  return GetEnvironmentVariableA(name, buffer, size);
}

}  // namespace dadoz
