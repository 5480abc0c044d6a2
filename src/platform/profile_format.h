// Reading a parsed profile into a caller's buffer the way the Windows
// private-profile call does (see profile_string in profile.h).
#pragma once

#include <cstdint>

#include "platform/profile.h"

namespace dadoz {

// May throw std::bad_alloc.
std::uint32_t profile_string_in(const Profile &profile, const char *section, const char *key,
                                const char *default_value, char *buffer, std::uint32_t size);

}  // namespace dadoz
