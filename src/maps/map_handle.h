// The map handle (tag "map handle"): one loaded installation map.
#pragma once

#include <cstdint>

#include "maps/group_index.h"
#include "maps/map_records.h"
#include "platform/files.h"
#include "runtime/namespace.h"
#include "runtime/symbol_table.h"

namespace dadoz {
struct TokenStream;
}

// The C interface's opaque map type.
struct ekdx_map {
  dadoz::TokenStream *reader;          // the stream opened on the map file
  dadoz::Namespace *names;             // group names, bound to their groups; owns the groups
  dadoz::SymbolTable *quoted;          // the stream's quoted symbols
  char *file_name;                     // the path given to the load
  char *parts[4];                      // first dir, second dir, base name, extension
  std::uint16_t count;                 // number of groups
  std::int32_t platform_code;          // as given to the load (0: the running system's)
  std::int32_t read_code;              // the code the file was read with
  dadoz::FileFingerprint fingerprint;  // recorded at load and after each save
  std::uint16_t modified;              // set by changes; never cleared
  dadoz::BiList *groups;               // in file order
  dadoz::GroupIndex index;             // first group of each name
  dadoz::CellArena cells;              // the cells the load made (released last)
};

namespace dadoz {

using MapHandle = ekdx_map;

// The first group whose name equals `name` without regard to ASCII case, or
// null (also for a null handle).
Group *map_find_group(MapHandle *map, const char *name);

// Why a save would not read back: 0 when it would, else the code
// DADOZ_UNWRITABLE_VALUE.
std::int32_t map_check_writable(Context *context, const MapHandle *map);

}  // namespace dadoz
