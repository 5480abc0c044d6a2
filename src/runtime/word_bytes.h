// Eight bytes of text handled at once in a 64-bit word: loaded and stored
// in the machine's byte order, and tested, each test giving the high bit of
// every byte that passes it and no other bit.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace dadoz {

inline std::uint64_t load_word(const void *p) noexcept {
  std::uint64_t w = 0;
  std::memcpy(&w, p, sizeof w);
  return w;
}

inline void store_word(void *p, std::uint64_t w) noexcept {
  std::memcpy(p, &w, sizeof w);
}

inline constexpr std::uint64_t kByteOnes = 0x0101010101010101ull;
inline constexpr std::uint64_t kByteHighs = 0x8080808080808080ull;

// Bytes below 0x80 from `first` to `last` (1 <= first <= last < 0x7F, so
// no sum carries into the next byte).
inline constexpr std::uint64_t bytes_between(std::uint64_t w, unsigned char first,
                                             unsigned char last) noexcept {
  const std::uint64_t low = w & ~kByteHighs;
  const std::uint64_t from = low + (0x80u - first) * kByteOnes;     // high bit: at least first
  const std::uint64_t past = low + (0x80u - last - 1) * kByteOnes;  // high bit: above last
  return from & ~past & ~w & kByteHighs;
}

// Bytes equal to `c`.
inline constexpr std::uint64_t bytes_equal(std::uint64_t w, unsigned char c) noexcept {
  const std::uint64_t t = w ^ (c * kByteOnes);
  return ~(((t & ~kByteHighs) + ~kByteHighs) | t | ~kByteHighs);
}

// Bytes that are zero.
inline constexpr std::uint64_t bytes_zero(std::uint64_t w) noexcept {
  return (w - kByteOnes) & ~w & kByteHighs;
}

// The word with "A" to "Z" folded to lower case: a byte from "A" to "Z" gets
// 0x20 added.
inline constexpr std::uint64_t fold_word(std::uint64_t w) noexcept {
  return w | (bytes_between(w, 'A', 'Z') >> 2);
}

// True when the two words hold the same bytes without regard to the case
// of the letters "A" to "Z".
inline constexpr bool words_equal_nocase(std::uint64_t a, std::uint64_t b) noexcept {
  return a == b || fold_word(a) == fold_word(b);
}

// The last `rest` bytes (1 to 7) of the `length` bytes at `text`, the first
// of them in the lowest byte and zeros above, read with loads that stay
// inside the text: one word ending at its end when it holds eight bytes,
// else two four-byte loads or single bytes.
inline std::uint64_t load_last_bytes(const char *text, std::size_t length,
                                     std::size_t rest) noexcept {
  if constexpr (std::endian::native == std::endian::little) {
    if (length >= 8) return load_word(text + length - 8) >> (8 * (8 - rest));
    if (rest >= 4) {
      std::uint32_t low = 0;
      std::uint32_t high = 0;
      std::memcpy(&low, text + length - rest, sizeof low);
      std::memcpy(&high, text + length - 4, sizeof high);
      return low | ((std::uint64_t{high} >> (8 * (8 - rest))) << 32);
    }
  }
  std::uint64_t w = 0;
  for (std::size_t k = rest; k-- > 0;) {
    w = (w << 8) | static_cast<unsigned char>(text[length - rest + k]);
  }
  return w;
}

// Copies `n` bytes (the texts of tokens and names, mostly short) without a
// call: up to 32 bytes by two loads and two stores that may overlap, longer
// ones with memcpy. Nothing outside the two ranges is read or written.
inline void copy_bytes(void *to, const void *from, std::size_t n) noexcept {
  auto *d = static_cast<unsigned char *>(to);
  const auto *s = static_cast<const unsigned char *>(from);
  if (n >= 16) {
    if (n > 32) {
      std::memcpy(d, s, n);
      return;
    }
    unsigned char head[16];
    unsigned char tail[16];
    std::memcpy(head, s, 16);
    std::memcpy(tail, s + n - 16, 16);
    std::memcpy(d, head, 16);
    std::memcpy(d + n - 16, tail, 16);
  } else if (n >= 8) {
    const std::uint64_t head = load_word(s);
    const std::uint64_t tail = load_word(s + n - 8);
    store_word(d, head);
    store_word(d + n - 8, tail);
  } else if (n >= 4) {
    std::uint32_t head = 0;
    std::uint32_t tail = 0;
    std::memcpy(&head, s, 4);
    std::memcpy(&tail, s + n - 4, 4);
    std::memcpy(d, &head, 4);
    std::memcpy(d + n - 4, &tail, 4);
  } else if (n != 0) {
    const unsigned char first = s[0];
    const unsigned char middle = s[n / 2];
    const unsigned char last = s[n - 1];
    d[0] = first;
    d[n / 2] = middle;
    d[n - 1] = last;
  }
}

}  // namespace dadoz
