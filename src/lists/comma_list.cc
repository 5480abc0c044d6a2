#include "lists/comma_list.h"

namespace dadoz::lists {

Vec<std::string_view> comma_list_split(std::string_view value) {
  Vec<std::string_view> items;
  std::size_t start = 0;
  while (start <= value.size()) {
    std::size_t comma = value.find(',', start);
    if (comma == std::string_view::npos) comma = value.size();
    if (comma > start) items.push_back(value.substr(start, comma - start));
    start = comma + 1;
  }
  return items;
}

std::size_t comma_list_count(std::string_view value) noexcept {
  std::size_t count = 0;
  comma_list_each(value, [&count](std::string_view) { ++count; });
  return count;
}

bool comma_list_item_writable(std::string_view item) noexcept {
  return !item.empty() && item.find(',') == std::string_view::npos;
}

}  // namespace dadoz::lists
