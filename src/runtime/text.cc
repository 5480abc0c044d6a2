#include "runtime/text.h"

#include <cstring>

#include "runtime/alloc.h"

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

constexpr std::uint32_t kFoldHashStart = 2166136261u;

// FNV-1a over the folded bytes.
inline std::uint32_t fold_hash_step(std::uint32_t h, unsigned char c) noexcept {
  return (h ^ fold_ascii(c)) * 16777619u;
}

// The final mix, so the low bits serve as a table index.
inline std::uint32_t fold_hash_finish(std::uint32_t h) noexcept {
  h ^= h >> 16;
  h *= 0x85ebca6bu;
  h ^= h >> 13;
  h *= 0xc2b2ae35u;
  h ^= h >> 16;
  return h;
}

}  // namespace

std::uint32_t text_fold_hash(const char *text) noexcept {
  if (text == nullptr) return 0;
  std::uint32_t h = kFoldHashStart;
  for (const char *p = text; *p != '\0'; ++p) h = fold_hash_step(h, static_cast<unsigned char>(*p));
  return fold_hash_finish(h);
}

std::uint32_t text_fold_hash(const char *text, std::size_t length) noexcept {
  std::uint32_t h = kFoldHashStart;
  for (std::size_t i = 0; i < length; ++i)
    h = fold_hash_step(h, static_cast<unsigned char>(text[i]));
  return fold_hash_finish(h);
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
