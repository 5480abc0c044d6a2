#include "runtime/string_value.h"

#include <cstring>

#include "runtime/alloc.h"
#include "runtime/text.h"

namespace dadoz {

String *string_new(Context *context, const char *text) noexcept {
  if (text == nullptr) text = "";
  return string_new_length(context, text, std::strlen(text));
}

String *string_new_length(Context *context, const char *text, std::size_t length) noexcept {
  if (context == nullptr) return nullptr;
  if (length > kStringMaxLength) return nullptr;
  // One block: the cell prefix, the string, then its text, so making and
  // releasing a string costs one allocation.
  auto *block =
      static_cast<unsigned char *>(mem_alloc(kCellPrefixSize + sizeof(String) + length + 1));
  if (block == nullptr) return nullptr;
  auto *string = reinterpret_cast<String *>(block + kCellPrefixSize);
  char *copy = reinterpret_cast<char *>(string + 1);
  if (length != 0) std::memcpy(copy, text, length);
  copy[length] = '\0';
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
