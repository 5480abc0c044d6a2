// Windows takes the library's paths as they stand; its file names are
// already case-insensitive.
#include "platform/native_path.h"

namespace dadoz {

std::string native_path(const char *windows_path) {
  return windows_path == nullptr ? std::string() : std::string(windows_path);
}

}  // namespace dadoz
