#include "lists/overlay_file.h"

#include <cstdint>
#include <utility>

#include "lists/comma_list.h"
#include "lists/section_file.h"

namespace dadoz::lists {

bool overlay_file_read(const SectionSource &source, OverlayList *overlays) {
  const Text list = source.value("Overlays", "Names");
  const Vec<std::string_view> names = comma_list_split(view(list));
  if (names.size() > UINT16_MAX) return false;
  overlays->reserve(overlays->size() + names.size());
  for (std::string_view name : names) {
    Overlay overlay;
    overlay.name.assign(name);
    overlay.description = source.value(overlay.name, "Description");
    const Text products = source.value(overlay.name, "Products");
    const Vec<std::string_view> items = comma_list_split(view(products));
    if (items.size() > UINT16_MAX) return false;
    overlay.products.reserve(items.size());
    for (std::string_view item : items) overlay.products.emplace_back(item);
    overlays->append(std::move(overlay));
  }
  return true;
}

void overlay_file_write(const OverlayList &overlays, Text *out) {
  out->append("[Overlays]\nNames=");
  comma_list_join(
      overlays, [](const Overlay &o) { return view(o.name); }, out);
  for (const Overlay &overlay : overlays) {
    out->append("\n\n[");
    out->append(overlay.name);
    out->append("]\nDescription=");
    out->append(overlay.description);
    out->append("\nProducts=");
    comma_list_join(
        overlay.products, [](const Text &p) { return view(p); }, out);
  }
}

bool overlay_file_writable(const OverlayList &overlays) {
  Text joined;
  comma_list_join(
      overlays, [](const Overlay &o) { return view(o.name); }, &joined);
  if (!section_value_writable(view(joined))) return false;
  for (const Overlay &overlay : overlays) {
    // An overlay of that section name would be a second [Overlays] section,
    // which the reader never reaches.
    if (equal_nocase(section_key(view(overlay.name)), "Overlays")) return false;
    if (!comma_list_item_writable(view(overlay.name)) ||
        !section_value_writable(view(overlay.description))) {
      return false;
    }
    for (const Text &product : overlay.products) {
      if (!comma_list_item_writable(view(product))) return false;
    }
    joined.clear();
    comma_list_join(
        overlay.products, [](const Text &p) { return view(p); }, &joined);
    if (!section_value_writable(view(joined))) return false;
  }
  return true;
}

}  // namespace dadoz::lists
