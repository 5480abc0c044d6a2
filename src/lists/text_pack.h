// The texts of one record kept together in one block from mem_alloc.
//
// A pack holds a fixed row of texts (fields, list items). The block holds
// their number, the end of each text, then their characters one after
// another; an empty row holds no block. Texts past the
// end read as empty. A pack is changed by making a new block, so a change
// that runs out of memory leaves it as it was. The characters of one pack
// are at most 4 GiB - 1 (more reads as running out of memory).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>

#include "runtime/alloc.h"

namespace dadoz::lists {

class TextPack {
 public:
  TextPack() noexcept = default;
  TextPack(const TextPack &) = delete;
  TextPack &operator=(const TextPack &) = delete;
  TextPack(TextPack &&other) noexcept : block_(other.block_) { other.block_ = nullptr; }
  TextPack &operator=(TextPack &&other) noexcept {
    if (this != &other) {
      mem_free(block_);
      block_ = other.block_;
      other.block_ = nullptr;
    }
    return *this;
  }
  ~TextPack() { mem_free(block_); }

  // The `count` texts `text_at(i)` gives, as one pack. Throws std::bad_alloc.
  template <class TextAt>
  static TextPack make(std::size_t count, TextAt &&text_at) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < count; ++i) chars += std::string_view(text_at(i)).size();
    TextPack pack;
    if (count == 0) return pack;
    if (chars >= UINT32_MAX || count >= UINT32_MAX / 8) throw std::bad_alloc();
    void *block = mem_alloc((count + kHead) * sizeof(std::uint32_t) + chars);
    if (block == nullptr) throw std::bad_alloc();
    auto *head = static_cast<std::uint32_t *>(block);
    head[0] = static_cast<std::uint32_t>(count);
    head[1] = static_cast<std::uint32_t>(chars);
    char *out = reinterpret_cast<char *>(head + count + kHead);
    std::uint32_t end = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const auto &given = text_at(i);  // kept alive when it is a temporary
      const std::string_view text(given);
      if (!text.empty()) std::memcpy(out + end, text.data(), text.size());
      end += static_cast<std::uint32_t>(text.size());
      head[i + kHead] = end;
    }
    pack.block_ = head;
    return pack;
  }

  // The number of texts in the row.
  std::size_t size() const noexcept { return block_ == nullptr ? 0 : block_[0]; }

  std::string_view operator[](std::size_t i) const noexcept {
    if (block_ == nullptr || i >= block_[0]) return std::string_view();
    const std::uint32_t begin = i == 0 ? 0 : block_[i + kHead - 1];
    return std::string_view(chars() + begin, block_[i + kHead] - begin);
  }

  // Text `i` replaced by `text` (the row made longer when needed). Throws
  // std::bad_alloc and leaves the pack as it was.
  void replace(std::size_t i, std::string_view text) {
    if (i < size() && fits_in_place(i, text)) {
      const std::string_view old = (*this)[i];
      char *const base = chars();
      const std::uint32_t count = block_[0];
      const std::uint32_t begin = static_cast<std::uint32_t>(old.data() - base);
      const std::uint32_t old_end = begin + static_cast<std::uint32_t>(old.size());
      const std::uint32_t all_end = block_[count + kHead - 1];
      const std::uint32_t new_end = begin + static_cast<std::uint32_t>(text.size());
      std::memmove(base + new_end, base + old_end, all_end - old_end);
      if (!text.empty()) std::memcpy(base + begin, text.data(), text.size());
      for (std::uint32_t j = static_cast<std::uint32_t>(i); j < count; ++j) {
        block_[j + kHead] = block_[j + kHead] - old_end + new_end;
      }
      return;
    }
    const std::size_t count = size() > i ? size() : i + 1;
    *this = make(count, [&](std::size_t j) { return j == i ? text : (*this)[j]; });
  }

 private:
  static constexpr std::size_t kHead = 2;  // the number, the room

  char *chars() const noexcept { return reinterpret_cast<char *>(block_ + block_[0] + kHead); }

  // Whether the block has room for `text` in the place of text `i`, and
  // `text` is no part of the block.
  bool fits_in_place(std::size_t i, std::string_view text) const noexcept {
    const char *const base = chars();
    const std::size_t room = block_[1];
    const std::size_t used = block_[block_[0] + kHead - 1];
    const auto at = reinterpret_cast<std::uintptr_t>(text.data());
    if (!text.empty() && at + text.size() > reinterpret_cast<std::uintptr_t>(block_) &&
        at < reinterpret_cast<std::uintptr_t>(base + room)) {
      return false;
    }
    return used - (*this)[i].size() + text.size() <= room;
  }

  std::uint32_t *block_ = nullptr;
};

}  // namespace dadoz::lists
