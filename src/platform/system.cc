/*
 * Turns the numeric platform identifier into a name, and decides whether a given platform name
 * applies here by testing both it and the library's own name for membership in fixed groups.
 */
#include "platform/system.h"

#include <initializer_list>

namespace dadoz {
namespace {

// Folds only ASCII A to Z, so the result does not depend on the locale.
bool same_name(const char *a, const char *b) noexcept {
  for (;; ++a, ++b) {
    char x = *a, y = *b;
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
    if (x == '\0') return true;
  }
}

bool in_group(const char *name, std::initializer_list<const char *> group) noexcept {
  for (const char *member : group)
    if (same_name(name, member)) return true;
  return false;
}

constexpr const char *kOwnName = "win32";

}  // namespace

const char *platform_name() noexcept {
  switch (platform_identifier()) {
    case kPlatformNt:
      return "nt";
    case kPlatformWin95:
      return "win95";
    default:
      return nullptr;
  }
}

std::int32_t platform_name_accepted(const char *name) noexcept {
  if (name == nullptr) return 0;
  if (same_name(name, kOwnName)) return 1;
  const auto sixteen_bit = {"windows", "netware"};
  if (in_group(name, sixteen_bit) && in_group(kOwnName, sixteen_bit)) return 1;
  // For example "NetWare" passes, being in the wide group while kOwnName is in the narrow one; ""
  // matches no member and gives 0.
  if (in_group(name, {"win95", "nt", "win32", "windows", "netware"}) &&
      in_group(kOwnName, {"win95", "nt", "win32"}))
    return 1;
  return 0;
}

}  // namespace dadoz
