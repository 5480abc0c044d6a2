#include "lists/overlay_file.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include "lists/comma_list.h"
#include "lists/section_file.h"

namespace dadoz::lists {

bool overlay_file_read(const SectionSource &source, OverlayList *overlays) {
  const Text list = source.value("Overlays", "Names");
  const std::size_t count = comma_list_count(view(list));
  if (count > UINT16_MAX) return false;
  overlays->reserve(overlays->size() + count);
  // The texts of one overlay gather here, cut at `ends`, and become its pack.
  Text chars;
  Vec<std::size_t> ends;
  bool fits = true;
  comma_list_each(view(list), [&](std::string_view name) {
    if (!fits) return;
    chars.assign(name);
    ends.clear();
    ends.push_back(chars.size());
    source.append_value(name, "Description", &chars);
    ends.push_back(chars.size());
    // The products' list follows; its items then move back over the commas
    // and the empty items, each to the end of the one before.
    const std::size_t from = chars.size();
    source.append_value(name, "Products", &chars);
    std::size_t write = from;
    std::size_t start = from;
    for (std::size_t i = from; i <= chars.size(); ++i) {
      if (i < chars.size() && chars[i] != ',') continue;
      if (i > start) {
        std::memmove(chars.data() + write, chars.data() + start, i - start);
        write += i - start;
        ends.push_back(write);
      }
      start = i + 1;
    }
    chars.resize(write);
    if (ends.size() - Overlay::kFirstProduct > UINT16_MAX) {
      fits = false;
      return;
    }
    const std::string_view all = view(chars);
    Overlay overlay;
    overlay.texts = TextPack::make(ends.size(), [&](std::size_t i) {
      const std::size_t begin = i == 0 ? 0 : ends[i - 1];
      return all.substr(begin, ends[i] - begin);
    });
    overlays->append(std::move(overlay));
  });
  return fits;
}

namespace {

void join_products(const Overlay &overlay, Text *out) {
  for (std::size_t i = 0; i < overlay.product_count(); ++i) {
    if (i != 0) out->push_back(',');
    out->append(overlay.product(i));
  }
}

}  // namespace

void overlay_file_write(const OverlayList &overlays, Text *out) {
  out->append("[Overlays]\nNames=");
  comma_list_join(
      overlays, [](const Overlay &o) { return o.name(); }, out);
  for (const Overlay &overlay : overlays) {
    out->append("\n\n[");
    out->append(overlay.name());
    out->append("]\nDescription=");
    out->append(overlay.description());
    out->append("\nProducts=");
    join_products(overlay, out);
  }
}

bool overlay_file_writable(const OverlayList &overlays) {
  Text joined;
  comma_list_join(
      overlays, [](const Overlay &o) { return o.name(); }, &joined);
  if (!section_value_writable(view(joined))) return false;
  SectionNames sections;
  sections.reserve(overlays.size());
  for (const Overlay &overlay : overlays) {
    // An overlay of that section name would be a second [Overlays] section,
    // which the reader never reaches; so would two overlays whose names
    // differ only in blanks around them.
    if (equal_nocase(section_key(overlay.name()), "Overlays") || !sections.add(overlay.name())) {
      return false;
    }
    if (!comma_list_item_writable(overlay.name()) ||
        !section_value_writable(overlay.description())) {
      return false;
    }
    for (std::size_t i = 0; i < overlay.product_count(); ++i) {
      if (!comma_list_item_writable(overlay.product(i))) return false;
    }
    joined.clear();
    join_products(overlay, &joined);
    if (!section_value_writable(view(joined))) return false;
  }
  return true;
}

}  // namespace dadoz::lists
