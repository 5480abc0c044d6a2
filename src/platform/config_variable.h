// Configuration variables: looked up by name in the environment, the user's
// profile (on Win32s) and the local machine's registry key "software\zantor".
#pragma once

#include <cstdint>

namespace dadoz {

// What a lookup reports besides its result. `code` is 0 on success and one of
// the codes below otherwise; a failure (a variable not found as well) sets
// `second` to 0 and `third` to 9999.
struct LookupStatus {
  std::int32_t code;
  std::int32_t second;
  std::int32_t third;
};

inline constexpr std::int32_t kLookupNotFound = 21000;     // no source has the variable
inline constexpr std::int32_t kLookupTooLong = 21001;      // a value does not fit its buffer
inline constexpr std::int32_t kLookupBadArgument = 21100;  // zero argument, or too many passes
inline constexpr std::int32_t kLookupTooSmall =
    21101;  // name over 31 characters, or destination too small

// The option bit that resolves a value that is itself a variable's name.
inline constexpr std::uint32_t kLookupRepeat = 1;

// Looks up the variable `name` (its first `name_length` characters; a zero
// byte ends it earlier) and copies its value, white space folded, into
// `destination` without a terminating zero. Returns the number of characters
// copied; -1 when the variable is not found (status code 21000 or 21001); -2
// on a failure recorded in the status (21100, 21101; on 21101 for a small
// destination it holds the cut value). `status` may be null.
std::int32_t config_variable_get(LookupStatus *status, const char *name, std::uint16_t name_length,
                                 char *destination, std::uint16_t destination_length,
                                 std::uint32_t options) noexcept;

}  // namespace dadoz
