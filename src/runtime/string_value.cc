#include "runtime/string_value.h"

#include <cstring>

#include "runtime/text.h"

namespace dadoz {

String *string_new(Context *context, const char *text) noexcept {
  if (context == nullptr) return nullptr;
  if (text == nullptr) text = "";
  const std::size_t length = std::strlen(text);
  if (length > kStringMaxLength) return nullptr;
  auto *string = static_cast<String *>(cell_alloc(context, sizeof(String), "string"));
  if (string == nullptr) return nullptr;
  // The text block is tagged with the characters it holds.
  auto *copy =
      static_cast<char *>(cell_alloc(context, static_cast<std::uint16_t>(length + 1), text));
  if (copy == nullptr) {
    cell_release(context, string);
    return nullptr;
  }
  std::memcpy(copy, text, length + 1);
  string->text = copy;
  string->spare = nullptr;
  cell_header(string) = static_cast<std::uint32_t>(ValueType::String);
  return string;
}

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
  cell_release(context, string->text);
  cell_release(context, string);
}

std::uint32_t string_hash_value(const void *string) noexcept {
  if (is_special(const_cast<void *>(string))) return 0;
  return text_fold_hash(static_cast<const String *>(string)->text);
}

bool string_equal_value(Context *context, Value a, Value b) noexcept {
  if (is_special(a) || is_special(b)) return a == b && a != nullptr;
  return string_equal(context, static_cast<const String *>(a), static_cast<const String *>(b));
}

void string_release_value(Context *context, Value string) noexcept {
  if (is_special(string)) return;
  string_release(context, static_cast<String *>(string));
}

}  // namespace dadoz
