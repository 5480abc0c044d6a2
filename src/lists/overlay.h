// The "overlay" record and the overlay handle.
#pragma once

#include "dadoz.h"
#include "lists/lists_memory.h"
#include "lists/named_list.h"
#include "platform/files.h"

namespace dadoz::lists {

// One overlay: its name, description and the products it covers, in order.
struct Overlay {
  Text name;
  Text description;
  Vec<Text> products;
};

using OverlayList = NamedList<Overlay>;

}  // namespace dadoz::lists

// The overlay handle ("overlay handle"), from ekdxol to ekdxor.
struct ekdx_overlay {
  dadoz::lists::Text file_name;      // as passed to the load
  dadoz::FileFingerprint file_time;  // taken at load, never changed afterwards
  bool modified = false;             // set by insert, delete and product replacement
  dadoz::lists::OverlayList overlays;
};
