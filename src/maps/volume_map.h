// Volume maps (tag "Volume Map"): how many bytes a group's components occupy
// on each destination volume, and in total.
//
// The entries (tag "volume map list element") are kept in ascending order of
// their volume texts compared without regard to ASCII letter case, one entry
// per volume. The volume of a destination is the path up to and including its
// first ":" followed by "\" (C:\TOOLS\A.EXE gives C:\), or the whole path
// when it has no ":".
#pragma once

#include <cstdint>

#include "runtime/list.h"
#include "runtime/number.h"
#include "runtime/string_value.h"

namespace dadoz {

struct VolumeMapEntry {
  String *volume;
  Number *size;               // null once a sum did not fit in 32 bits
  std::size_t volume_length;  // of the volume's text
};

// A cell of value type VolumeMap. `total` comes first, so a %NAME% reference
// bound to a volume map prints the total as a number does.
struct VolumeMap {
  std::uint32_t total;  // sum of every size added, wrapping at 2^32
  ListCell *entries;    // list of VolumeMapEntry *
  ListCell *last;       // the cell of the last entry; null while there is none
};

// A new volume map with total 0 and no entries; null when memory runs out.
VolumeMap *volume_map_create(Context *context) noexcept;

// Adds `size` under the volume of `destination`. An absent size or 0 changes
// nothing. On a new volume the entry goes before the first entry whose volume
// sorts after it; on a known one the entry is replaced by one holding the
// destination's volume text and the sum (absent when the sum does not fit or
// the old size was absent). 0, or 5 when memory runs out (the map unchanged).
std::int32_t volume_map_add(Context *context, const char *destination, const Number *size,
                            VolumeMap *map) noexcept;
// The same for the `length` characters at `destination` (none of them zero).
std::int32_t volume_map_add(Context *context, const char *destination, std::size_t length,
                            const Number *size, VolumeMap *map) noexcept;

// Releases every entry with its string and number, the list and the map.
void volume_map_release(Context *context, VolumeMap *map) noexcept;

// The same taking a Value, registered as the release of the type VolumeMap.
void volume_map_release_value(Context *context, Value map) noexcept;

}  // namespace dadoz
