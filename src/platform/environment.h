// Reading the process environment.
#pragma once

#include <cstdint>

namespace dadoz {

// Reads the environment variable `name` into `buffer` of `size` characters,
// the way the Windows environment call does: the name is found without
// regard to ASCII letter case (off Windows, where two names may differ in
// case only, the one written exactly as asked comes first); when the value
// fits (its length is below `size`) it is copied with a terminating zero and
// its length is returned; when it does not fit, the buffer is left
// unspecified and the size it would need (length plus one) is returned; a
// variable that is not set, or set to the empty text, gives 0.
std::uint32_t environment_read(const char *name, char *buffer, std::uint32_t size) noexcept;

}  // namespace dadoz
