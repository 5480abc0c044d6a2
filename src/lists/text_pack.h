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
    for (std::size_t i = 0; i < count; ++i) chars += text_at(i).size();
    TextPack pack;
    if (count == 0) return pack;
    if (chars >= UINT32_MAX || count >= UINT32_MAX / 8) throw std::bad_alloc();
    void *block = mem_alloc((count + 1) * sizeof(std::uint32_t) + chars);
    if (block == nullptr) throw std::bad_alloc();
    auto *head = static_cast<std::uint32_t *>(block);
    head[0] = static_cast<std::uint32_t>(count);
    char *out = reinterpret_cast<char *>(head + count + 1);
    std::uint32_t end = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const std::string_view text = text_at(i);
      if (!text.empty()) std::memcpy(out + end, text.data(), text.size());
      end += static_cast<std::uint32_t>(text.size());
      head[i + 1] = end;
    }
    pack.block_ = head;
    return pack;
  }

  // The number of texts in the row.
  std::size_t size() const noexcept { return block_ == nullptr ? 0 : block_[0]; }

  std::string_view operator[](std::size_t i) const noexcept {
    if (block_ == nullptr || i >= block_[0]) return std::string_view();
    const std::uint32_t begin = i == 0 ? 0 : block_[i];
    const char *chars = reinterpret_cast<const char *>(block_ + block_[0] + 1);
    return std::string_view(chars + begin, block_[i + 1] - begin);
  }

  // Text `i` replaced by `text` (the row made longer when needed). Throws
  // std::bad_alloc and leaves the pack as it was.
  void replace(std::size_t i, std::string_view text) {
    const std::size_t count = size() > i ? size() : i + 1;
    *this = make(count, [&](std::size_t j) { return j == i ? text : (*this)[j]; });
  }

 private:
  std::uint32_t *block_ = nullptr;
};

}  // namespace dadoz::lists
