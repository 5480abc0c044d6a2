// Expansion of %NAME% references in a text, by the values bound in a name
// space.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dadoz {

struct Context;
struct Namespace;

// "%" at the very end of the text.
inline constexpr std::int32_t kExpandTrailingPercent = 3;
// The expanded text does not fit the limit.
inline constexpr std::int32_t kExpandTooLong = 4;

// Copies `text` to `out` with every %NAME% replaced by the value bound to
// NAME in `names` or its parents ("%%" gives "%"; an unbound name stays as
// written). `out` must hold limit + 2 characters: the expansion holds at
// most limit + 1 characters before its terminating zero. A replacement is
// not scanned again. Every name met is interned in `names`.
//
// Replacements by the value type of the bound value: no binding or VOID, the
// reference as written; STRING, its text; NUMBER, its decimal digits;
// VOLUMEMAP, its total (the record's first field) in decimal; BOOLEAN,
// "true"/"false"; ATOM, "'" and its text; GROUP, PRODUCT, REGISTRY, the
// record's registered name (value_name); any other type, its type name.
// Absent strings, numbers and atoms give "%SGVD%", "%NMVD%", "%AMVD%". A
// "%" whose name is not closed refers to the empty name and ends the text.
//
// 0; kExpandTrailingPercent (out holds the text before the "%"); or
// kExpandTooLong (out holds what fitted); 5 when memory for interning a name runs out.
// The output is always terminated.
std::int32_t expand_references(Context *context, Namespace *names, const char *text, char *out,
                               std::uint16_t limit);

// The same, giving the length of the output (before its zero) in *length.
std::int32_t expand_references(Context *context, Namespace *names, const char *text, char *out,
                               std::uint16_t limit, std::size_t *length);

}  // namespace dadoz
