// Writing values as aligned table columns.
//
// Every primitive returns 0, or 29 at the first character that is not
// written (and for a null output file); after a failure every later write
// gives 29 too, so a save stops at the first one. Values wider than their
// column are written whole, with no padding and no cut. The value primitives
// take the runtime context and give 5 without one.
#pragma once

#include <cstdint>

#include "runtime/cell.h"

namespace dadoz {

struct Context;
struct OutputFile;

std::int32_t write_char(OutputFile *output, char c);
// A line feed (the platform layer writes the system's line end).
std::int32_t write_newline(OutputFile *output);
std::int32_t write_space(OutputFile *output);
// The characters of the text; null writes nothing.
std::int32_t write_text(OutputFile *output, const char *text);
// The text, then spaces up to `width`.
std::int32_t write_text_padded(OutputFile *output, const char *text, std::uint16_t width);
// `count` spaces.
std::int32_t write_blanks(OutputFile *output, std::uint16_t count);

// The atom's text, left-aligned in `width`.
std::int32_t write_atom(Context *context, OutputFile *output, Value atom, std::uint16_t width);
// "true" for anything but 0 (false), left-aligned in `width`.
std::int32_t write_boolean(Context *context, OutputFile *output, Value boolean,
                           std::uint16_t width);
// The unsigned decimal digits, right-aligned in `width`; an absent number
// writes only the spaces.
std::int32_t write_number(Context *context, OutputFile *output, Value number, std::uint16_t width);
// The text, between double quotes with `quoted`, left-aligned in `width`; an
// absent string writes only the spaces.
std::int32_t write_string(Context *context, OutputFile *output, Value string, std::uint16_t width,
                          bool quoted);

// Printed widths: digits of a number; text length of an atom; text length
// (plus 2 when quoted) of a string; 4 or 5 for a boolean; 0 for an absent
// value.
std::uint16_t width_of_number(Context *context, Value number);
std::uint16_t width_of_string(Context *context, Value string, bool quoted);
std::uint16_t width_of_atom(Context *context, Value atom);
std::uint16_t width_of_boolean(Context *context, Value boolean);

}  // namespace dadoz
