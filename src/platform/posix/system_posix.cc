// The platform identifier on a system without a version call: chosen by the
// environment variable DADOZ_PLATFORM ("win32s", "win95", "nt"); unset or
// any other value is Windows NT.
#include <strings.h>

#include <cstdlib>

#include "platform/system.h"

namespace dadoz {

std::int32_t platform_identifier() noexcept {
  const char *value = std::getenv("DADOZ_PLATFORM");
  if (value == nullptr) return kPlatformNt;
  if (strcasecmp(value, "win32s") == 0) return kPlatformWin32s;
  if (strcasecmp(value, "win95") == 0) return kPlatformWin95;
  return kPlatformNt;
}

}  // namespace dadoz
