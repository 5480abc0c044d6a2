// Memory and texts of the release-list and overlay families.
//
// Every block these families keep comes from mem_alloc, so the test switch of
// the allocator reaches each of them. A refused allocation throws
// std::bad_alloc inside the library; the exported functions catch it at the
// boundary. Names are indexed without regard to ASCII letter case ("A" to
// "Z" folded to "a" to "z", nothing else folded).
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/alloc.h"
#include "runtime/text.h"

namespace dadoz::lists {

template <class T>
struct MemAllocator {
  using value_type = T;
  MemAllocator() noexcept = default;
  template <class U>
  MemAllocator(const MemAllocator<U> &) noexcept {}
  T *allocate(std::size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    void *block = mem_alloc(n * sizeof(T));
    if (block == nullptr) throw std::bad_alloc();
    return static_cast<T *>(block);
  }
  void deallocate(T *block, std::size_t) noexcept { mem_free(block); }
  template <class U>
  bool operator==(const MemAllocator<U> &) const noexcept {
    return true;
  }
};

// A text the families own.
using Text = std::basic_string<char, std::char_traits<char>, MemAllocator<char>>;

template <class T>
using Vec = std::vector<T, MemAllocator<T>>;

inline bool equal_nocase(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (fold_ascii(static_cast<unsigned char>(a[i])) !=
        fold_ascii(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// Not marked noexcept on purpose: the standard library's hash tables then
// keep each node's hash code, so a bucket walk compares codes instead of
// hashing every key it passes again.
struct NocaseHash {
  std::size_t operator()(std::string_view text) const {
    // FNV-1a over the folded bytes.
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (char c : text) {
      h ^= fold_ascii(static_cast<unsigned char>(c));
      h *= 0x100000001b3ull;
    }
    return static_cast<std::size_t>(h);
  }
};

struct NocaseEqual {
  bool operator()(std::string_view a, std::string_view b) const noexcept {
    return equal_nocase(a, b);
  }
};

// A map from names (compared without regard to ASCII case) to values. The
// keys are views: whoever inserts keeps the viewed text alive and unchanged
// while the entry exists.
template <class V>
using NocaseIndex = std::unordered_map<std::string_view, V, NocaseHash, NocaseEqual,
                                       MemAllocator<std::pair<const std::string_view, V>>>;

// A caller's text; null is taken as empty.
inline std::string_view text_view(const char *text) noexcept {
  return text == nullptr ? std::string_view() : std::string_view(text);
}

inline std::string_view view(const Text &text) noexcept {
  return std::string_view(text.data(), text.size());
}

// A copy of `text` for the caller, from mem_alloc (the caller frees it with
// ekdxfm); null when memory runs out.
char *caller_copy(std::string_view text) noexcept;

// Frees an array of caller copies made so far (entries may be null).
void caller_array_free(char **array, std::size_t count) noexcept;

// An array of `count` caller copies of the texts `text_at(i)` gives (asked
// for once each, i from 0 up), stored with its count; on any refused
// allocation everything made is freed and the array is null with the count
// 0. An empty set gives a null array.
template <class TextAt>
void caller_array(std::size_t count, TextAt &&text_at, char ***array, std::uint16_t *out_count) {
  if (array != nullptr) *array = nullptr;
  if (out_count != nullptr) *out_count = 0;
  if (array == nullptr || count == 0) return;
  char **made = static_cast<char **>(mem_alloc(count * sizeof(char *)));
  if (made == nullptr) return;
  for (std::size_t i = 0; i < count; ++i) {
    made[i] = caller_copy(text_at(i));
    if (made[i] == nullptr) {
      caller_array_free(made, i);
      return;
    }
  }
  *array = made;
  if (out_count != nullptr) *out_count = static_cast<std::uint16_t>(count);
}

}  // namespace dadoz::lists
