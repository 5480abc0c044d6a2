#include "platform/environment.h"

#include <cstdlib>
#include <cstring>

extern char **environ;

namespace dadoz {
namespace {

char fold(char c) noexcept {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The value of the first variable whose name matches `name` without regard
// to ASCII letter case, or null. Windows finds its environment variables so;
// this system's names differ in case, so the name as written is tried first.
const char *find_value(const char *name) noexcept {
  if (const char *exact = std::getenv(name)) return exact;
  if (*name == '\0' || std::strchr(name, '=') != nullptr || environ == nullptr) return nullptr;
  for (char **entry = environ; *entry != nullptr; ++entry) {
    const char *e = *entry;
    const char *n = name;
    while (*n != '\0' && *e != '=' && *e != '\0' && fold(*n) == fold(*e)) {
      ++n;
      ++e;
    }
    if (*n == '\0' && *e == '=') return e + 1;
  }
  return nullptr;
}

}  // namespace

std::uint32_t environment_read(const char *name, char *buffer, std::uint32_t size) noexcept {
  if (name == nullptr) return 0;
  const char *value = find_value(name);
  if (value == nullptr || *value == '\0') return 0;
  std::size_t length = std::strlen(value);
  if (length >= size || buffer == nullptr) {
    return length >= UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(length + 1);
  }
  std::memcpy(buffer, value, length + 1);
  return static_cast<std::uint32_t>(length);
}

}  // namespace dadoz
