// Reading an installation map from a token stream.
//
// A map file is a sequence of groups: a name, then zero or more component
// records. A component record is string (subgroup), string (source), string
// (destination), number (size), boolean (instantiate), boolean (append),
// boolean or the name never in any case (compress), then the system
// component's values, whose number the platform code decides:
//
//   912, 615, 176   number, number, number, string, string, string
//   21              number, number, string, string (the strings are dropped)
//   anything else   number, number
//
// A group's records end at the first token that is not a string; it must be
// the next group's name or the end of the input. Anything else anywhere makes
// the whole map not fit. %NAME% references are not expanded when reading.
#pragma once

#include <cstdint>

#include "maps/map_records.h"

namespace dadoz {

struct TokenStream;
class GroupIndex;

// Reader results.
inline constexpr std::int32_t kMapReadOk = 0;
inline constexpr std::int32_t kMapReadNotFit = 1;    // a record does not fit
inline constexpr std::int32_t kMapReadNoMemory = 5;  // memory ran out (also in the lexer)

// A new system component read with `platform_code` (not 0), or null with
// *status kMapReadNotFit or kMapReadNoMemory. In the short layouts the icon
// is the number 0 and the three texts are empty.
SystemComponent *system_component_read(Context *context, TokenStream *stream,
                                       std::int32_t platform_code, std::int32_t *status);

// A new component; or null with *status kMapReadOk when the next token is not
// a string (it is pushed back); or null with *status kMapReadNotFit or
// kMapReadNoMemory. Every value taken from a token belongs to the component;
// on failure they and the offending token are released.
Component *component_read(Context *context, TokenStream *stream, std::int32_t platform_code,
                          std::int32_t *status);

// Reads every group up to the end of the input with `platform_code` (0: the
// running system's code). The atom never is interned in `names` before the
// first component is read (after the first group's name), so the names
// spelled so later on share its text. Each group gets copies of the two
// directory strings, its components appended in file order (filling its
// volume map by expanding destinations against `names`), and its name bound
// to it in `names`, which thereby owns it. kMapReadOk with *groups a new
// list of the groups; otherwise kMapReadNotFit or kMapReadNoMemory with
// *groups null and every group read left to `names` (released with it).
// With an `index`, each group is also recorded in it as it is read.
std::int32_t map_read(Context *context, TokenStream *stream, Namespace *names,
                      const String *first_dir, const String *second_dir, BiList **groups,
                      std::int32_t platform_code, GroupIndex *index = nullptr);

}  // namespace dadoz
