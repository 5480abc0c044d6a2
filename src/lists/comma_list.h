// Comma lists: the list values of the section-and-key files ("RELEASE",
// "PACKAGES", "Names", "Products").
//
// A value is cut at every comma into items. Nothing is trimmed ("a, b" gives
// "a" and " b"), empty items are dropped ("a,,b" gives "a" and "b"; ",," and
// the empty value give nothing). Written back, the items are joined with ","
// and nothing else.
#pragma once

#include <string_view>

#include "lists/lists_memory.h"

namespace dadoz::lists {

// The items of `value` in order, as views into it.
Vec<std::string_view> comma_list_split(std::string_view value);

// The number of items of `value`.
std::size_t comma_list_count(std::string_view value) noexcept;

// Calls `fn(item)` for each item of `value` in order.
template <class Fn>
void comma_list_each(std::string_view value, Fn &&fn) {
  std::size_t start = 0;
  while (start <= value.size()) {
    std::size_t comma = value.find(',', start);
    if (comma == std::string_view::npos) comma = value.size();
    if (comma > start) fn(value.substr(start, comma - start));
    start = comma + 1;
  }
}

// Appends the items joined with "," to `out`.
template <class Items, class TextOf>
void comma_list_join(const Items &items, TextOf &&text_of, Text *out) {
  bool first = true;
  for (const auto &item : items) {
    if (!first) out->push_back(',');
    first = false;
    out->append(text_of(item));
  }
}

// True when `item` reads back as itself when written as one item of a comma
// list: not empty and without a comma.
bool comma_list_item_writable(std::string_view item) noexcept;

}  // namespace dadoz::lists
