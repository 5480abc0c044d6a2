// The "overlay" record and the overlay handle.
#pragma once

#include "dadoz.h"
#include "lists/lists_memory.h"
#include "lists/named_list.h"
#include "lists/text_pack.h"
#include "platform/files.h"

namespace dadoz::lists {

// One overlay: its name, description and the products it covers, in order,
// all kept in one pack.
struct Overlay {
  static constexpr std::size_t kName = 0;
  static constexpr std::size_t kDescription = 1;
  static constexpr std::size_t kFirstProduct = 2;
  TextPack texts;

  std::string_view name() const noexcept { return texts[kName]; }
  std::string_view description() const noexcept { return texts[kDescription]; }
  std::size_t product_count() const noexcept {
    return texts.size() > kFirstProduct ? texts.size() - kFirstProduct : 0;
  }
  std::string_view product(std::size_t i) const noexcept { return texts[kFirstProduct + i]; }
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
