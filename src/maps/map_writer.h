// Writing an installation map as an aligned table of fourteen columns:
//
//   #Name Subgroup Source Destination Size Instantiate? Append? Compress?
//   StartDisk TotalDisks Icon Group Item Command
//
// The heading line starts with "#", so it reads as a comment; an empty line
// follows it and every group. Every value and heading is padded with spaces
// to its column's width (numbers right-aligned, the rest left-aligned), one
// space between columns; the last column is padded too. The group's name is
// on its first line only; a group with no components writes only its empty
// line. The full layout is always written.
#pragma once

#include <cstdint>

#include "maps/map_records.h"

namespace dadoz {

struct OutputFile;

// The heading line and an empty line. 0 or the first write failure (29).
std::int32_t map_write_header(OutputFile *output, const std::uint16_t widths[kMapColumns]);

// The group's lines and an empty line. 0 or the first write failure.
std::int32_t group_write(Context *context, OutputFile *output, const Group *group,
                         const std::uint16_t widths[kMapColumns]);

}  // namespace dadoz
