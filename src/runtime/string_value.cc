/*
 * Makes, compares and releases string cells, whose text lies in the same block as the cell.
 * Comparisons here go by the text, not by the stored hash or length, which are 0 in a string that
 * is not an atom. The functions taking Value test for special values before treating the pointer
 * as a String.
 */
#include "runtime/string_value.h"

#include <bit>
#include <cstring>

#include "runtime/alloc.h"
#include "runtime/text.h"
#include "runtime/word_bytes.h"

namespace dadoz {

String *string_new(Context *context, const char *text) noexcept {
  if (text == nullptr) text = "";
  return string_new_length(context, text, std::strlen(text));
}

bool string_text_equals(const String *string, const char *text, std::size_t length) noexcept {
  const char *own = string->text;
  // The shifts and masks below take the first text byte as the lowest of its word, which holds
  // only in little-endian order.
  if constexpr (std::endian::native != std::endian::little) {
    return std::strlen(own) == length && text_compare_nocase(own, length, text, length) == 0;
  }
  std::size_t i = 0;
  // The loop goes on only past words of the string that hold no zero, so the next load starts
  // within its text or at its zero, even when `text` is far longer.
  for (; length - i >= 8; i += 8) {
    const std::uint64_t a = load_word(own + i);
    const std::uint64_t b = load_word(text + i);
    // A zero in the string's word means its text ends before `text` does.
    if (a != b && (bytes_zero(a) != 0 || fold_word(a) != fold_word(b))) return false;
  }
  // The word holding the string's zero, or more text: its first `rest`
  // bytes must agree with the rest of `text`, and the byte after them must
  // be the zero.
  const std::size_t rest = length - i;
  // With length 11, rest is 3: byte 3 of this word must be the zero, and the mask 0xFFFFFF keeps
  // the three bytes before it.
  const std::uint64_t a = load_word(own + i);
  if (((a >> (8 * rest)) & 0xFF) != 0) return false;
  // Returns before the mask is made, since shifting by 64 bits would be undefined.
  if (rest == 0) return true;
  const std::uint64_t b = load_last_bytes(text, length, rest);
  const std::uint64_t mask = ~std::uint64_t{0} >> (8 * (8 - rest));
  if (((a ^ b) & mask) == 0) return true;
  return ((fold_word(a) ^ fold_word(b)) & mask) == 0;
}

// Copying an atom gives an ordinary string: hash and length start at 0 again.
String *string_copy(Context *context, const String *string) noexcept {
  if (string == nullptr) return nullptr;
  return string_new(context, string->text);
}

const char *string_text(Context *context, const String *string) noexcept {
  (void)context;
  return string == nullptr ? nullptr : string->text;
}

std::uint16_t string_length(Context *context, const String *string) noexcept {
  (void)context;
  if (string == nullptr || string->text == nullptr) return 0;
  const std::size_t length = std::strlen(string->text);
  return length > UINT16_MAX ? UINT16_MAX : static_cast<std::uint16_t>(length);
}

bool string_equal(Context *context, const String *a, const String *b) noexcept {
  (void)context;
  if (a == b) return a != nullptr;
  if (a == nullptr || b == nullptr) return false;
  return text_equal_nocase(a->text, b->text);
}

bool string_after(Context *context, const String *a, const String *b) noexcept {
  (void)context;
  if (a == b || a == nullptr || b == nullptr) return false;
  return text_after_nocase(a->text, b->text);
}

void string_release(Context *context, String *string) noexcept {
  if (string == nullptr) return;
  cell_release(context, string);
}

std::uint32_t string_hash_value(const void *string) noexcept {
  if (is_special(const_cast<void *>(string))) return 0;
  return text_fold_hash(static_cast<const String *>(string)->text);
}

bool string_equal_value(Context *context, Value a, Value b) noexcept {
  // Special values match by identity alone; no text is read for them.
  if (is_special(a) || is_special(b)) return a == b && a != nullptr;
  return string_equal(context, static_cast<const String *>(a), static_cast<const String *>(b));
}

void string_release_value(Context *context, Value string) noexcept {
  if (is_special(string)) return;
  string_release(context, static_cast<String *>(string));
}

}  // namespace dadoz
