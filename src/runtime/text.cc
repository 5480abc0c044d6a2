#include "runtime/text.h"

#include <bit>
#include <cstring>

#include "runtime/alloc.h"
#include "runtime/word_bytes.h"

namespace dadoz {

bool text_equal_nocase(const char *a, const char *b, std::uint16_t max_count) noexcept {
  if (a == nullptr || b == nullptr) return a == b;
  for (std::uint16_t i = 0; i < max_count; ++i) {
    const unsigned char ca = fold_ascii(static_cast<unsigned char>(a[i]));
    if (ca != fold_ascii(static_cast<unsigned char>(b[i]))) return false;
    if (ca == 0) return true;
  }
  return true;
}

bool text_equal_nocase(const char *a, const char *b) noexcept {
  if (a == nullptr || b == nullptr) return a == b;
  for (std::size_t i = 0;; ++i) {
    const auto ca = static_cast<unsigned char>(a[i]);
    const auto cb = static_cast<unsigned char>(b[i]);
    // Folding is only needed where the bytes differ.
    if (ca == cb) {
      if (ca == 0) return true;
      continue;
    }
    if (fold_ascii(ca) != fold_ascii(cb)) return false;
  }
}

bool text_after_nocase(const char *a, const char *b) noexcept {
  if (a == nullptr || b == nullptr) return false;
  for (std::size_t i = 0;; ++i) {
    const unsigned char ca = fold_ascii(static_cast<unsigned char>(a[i]));
    const unsigned char cb = fold_ascii(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca > cb;
    if (ca == 0) return false;
  }
}

int text_compare_nocase(const char *a, const char *b) noexcept {
  for (std::size_t i = 0;; ++i) {
    const auto ca = static_cast<unsigned char>(a[i]);
    const auto cb = static_cast<unsigned char>(b[i]);
    if (ca == cb) {
      if (ca == 0) return 0;
      continue;
    }
    const unsigned char fa = fold_ascii(ca);
    const unsigned char fb = fold_ascii(cb);
    if (fa != fb) return fa > fb ? 1 : -1;
  }
}

std::uint32_t text_hash_sum(const char *text) noexcept {
  if (text == nullptr) return 0;
  std::uint32_t sum = 0;
  for (std::size_t i = 0; text[i] != '\0'; ++i) {
    const std::uint32_t c = fold_ascii(static_cast<unsigned char>(text[i]));
    sum += c << (i % 32);
  }
  return sum;
}

std::uint16_t text_hash(const char *text, std::uint16_t bucket_count) noexcept {
  if (bucket_count == 0) return 0;
  return static_cast<std::uint16_t>(text_hash_sum(text) % bucket_count);
}

namespace {

constexpr std::uint64_t kHashMul = 0x9E3779B97F4A7C15ull;
constexpr std::uint64_t kHashMul2 = 0xC2B2AE3D27D4EB4Full;

}  // namespace

int text_compare_nocase(const char *a, std::size_t a_length, const char *b,
                        std::size_t b_length) noexcept {
  const std::size_t n = a_length < b_length ? a_length : b_length;
  std::size_t i = 0;
  // Whole words while they agree, folded; then the bytes left.
  for (; n - i >= 8; i += 8) {
    const std::uint64_t wa = load_word(a + i);
    const std::uint64_t wb = load_word(b + i);
    if (wa == wb) continue;
    const std::uint64_t fa = fold_word(wa);
    const std::uint64_t fb = fold_word(wb);
    if (fa == fb) continue;
    // The first byte in memory that differs decides.
    const std::uint64_t differ = fa ^ fb;
    const int shift = std::endian::native == std::endian::little
                          ? std::countr_zero(differ) & ~7
                          : 56 - (std::countl_zero(differ) & ~7);
    return ((fa >> shift) & 0xFF) > ((fb >> shift) & 0xFF) ? 1 : -1;
  }
  for (; i < n; ++i) {
    const auto ca = static_cast<unsigned char>(a[i]);
    const auto cb = static_cast<unsigned char>(b[i]);
    if (ca == cb) continue;
    const unsigned char fa = fold_ascii(ca);
    const unsigned char fb = fold_ascii(cb);
    if (fa != fb) return fa > fb ? 1 : -1;
  }
  if (a_length == b_length) return 0;
  return a_length > b_length ? 1 : -1;
}

std::uint32_t text_fold_hash(const char *text) noexcept {
  if (text == nullptr) return 0;
  return text_fold_hash(text, std::strlen(text));
}

namespace {

// The hash's view of eight bytes: bit 0x20 set in each. Bytes that are
// equal without regard to ASCII letter case look the same, which is all the
// hash needs (a few other bytes look alike too, such as "@" and "`"; they
// only share a hash).
inline std::uint64_t hash_view(std::uint64_t w) noexcept {
  return w | (kByteOnes * 0x20);
}

// Sixteen bytes into the hash: the two words are multiplied side by side, so
// the chain of multiplications is one per sixteen bytes.
inline std::uint64_t mix_pair(std::uint64_t h, std::uint64_t a, std::uint64_t b) noexcept {
  return ((h ^ hash_view(a)) * kHashMul) + ((hash_view(b) ^ 0xA4093822299F31D0ull) * kHashMul2);
}

}  // namespace

std::uint32_t text_fold_hash(const char *text, std::size_t length) noexcept {
  // The bytes sixteen at a time, then the last ones padded with zeros (the
  // first in the lowest byte); the length goes in at the start. A final mix
  // spreads every bit over the low ones, which serve as a table index.
  std::uint64_t h = 0x243F6A8885A308D3ull ^ length;
  std::size_t i = 0;
  for (; length - i >= 16; i += 16) {
    h = mix_pair(h, load_word(text + i), load_word(text + i + 8));
    h ^= h >> 29;
  }
  const std::size_t rest = length - i;
  if (rest != 0) {
    // Read with loads that end at the text's end, where the byte order
    // allows.
    std::uint64_t a = 0;
    std::uint64_t b = 0;
    if (rest >= 8) {
      a = load_word(text + i);
      if (rest > 8) b = load_word(text + length - 8) >> (8 * (16 - rest));
    } else {
      a = load_last_bytes(text, length, rest);
    }
    // Padding zeros look like 0x20 to the hash; the length tells them apart.
    h = mix_pair(h, a, b);
  }
  h ^= h >> 32;
  h *= 0xD6E8FEB86659FD93ull;
  h ^= h >> 29;
  return static_cast<std::uint32_t>(h);
}

char *text_duplicate(const char *text) noexcept {
  if (text == nullptr) return nullptr;
  const std::size_t size = std::strlen(text) + 1;
  auto *copy = static_cast<char *>(mem_alloc(size));
  if (copy != nullptr) std::memcpy(copy, text, size);
  return copy;
}

void text_split_free(char **items, std::uint16_t count) noexcept {
  if (items == nullptr) return;
  for (std::uint16_t i = 0; i < count; ++i) mem_free(items[i]);
  mem_free(items);
}

bool text_split(const char *text, char separator, bool drop_empty, char ***items,
                std::uint16_t *count) noexcept {
  if (items != nullptr) *items = nullptr;
  if (count != nullptr) *count = 0;
  if (items == nullptr || count == nullptr) return false;
  if (text == nullptr || *text == '\0') return true;

  // First pass: how many items.
  std::size_t total = 0;
  const char *start = text;
  for (const char *p = text;; ++p) {
    if (*p == separator || *p == '\0') {
      if (!drop_empty || p != start) ++total;
      if (*p == '\0') break;
      start = p + 1;
    }
  }
  if (total > UINT16_MAX) return false;
  if (total == 0) return true;

  auto **array = static_cast<char **>(mem_alloc(total * sizeof(char *)));
  if (array == nullptr) return false;
  std::uint16_t made = 0;
  start = text;
  for (const char *p = text;; ++p) {
    if (*p == separator || *p == '\0') {
      const std::size_t length = static_cast<std::size_t>(p - start);
      if (!drop_empty || length != 0) {
        auto *item = static_cast<char *>(mem_alloc(length + 1));
        if (item == nullptr) {
          text_split_free(array, made);
          return false;
        }
        std::memcpy(item, start, length);
        item[length] = '\0';
        array[made++] = item;
      }
      if (*p == '\0') break;
      start = p + 1;
    }
  }
  *items = array;
  *count = made;
  return true;
}

}  // namespace dadoz
