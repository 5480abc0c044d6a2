#include "lists/lists_memory.h"

#include <cstring>

namespace dadoz::lists {

char *caller_copy(std::string_view text) noexcept {
  char *copy = static_cast<char *>(mem_alloc(text.size() + 1));
  if (copy == nullptr) return nullptr;
  if (!text.empty()) std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  return copy;
}

void caller_array_free(char **array, std::size_t count) noexcept {
  if (array == nullptr) return;
  for (std::size_t i = 0; i < count; ++i) mem_free(array[i]);
  mem_free(array);
}

}  // namespace dadoz::lists
