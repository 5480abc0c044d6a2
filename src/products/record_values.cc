#include "products/record_values.h"

#include <cstring>

#include "runtime/string_value.h"
#include "runtime/text.h"
#include "syntax/char_class.h"

namespace dadoz {

bool record_is_keyword(const char *text) noexcept {
  static constexpr const char *kKeywords[] = {"if", "else", "while", "mark", "true", "false"};
  for (const char *keyword : kKeywords) {
    if (text_equal_nocase(text, keyword)) return true;
  }
  return false;
}

bool record_identifier_writable(Context *context, const String *atom) noexcept {
  const char *text = string_text(context, atom);
  if (text == nullptr || !is_name_start(static_cast<unsigned char>(text[0]))) return false;
  std::size_t length = 1;
  for (const char *p = text + 1; *p != '\0'; ++p, ++length) {
    if (!is_name_char(static_cast<unsigned char>(*p))) return false;
  }
  return length <= kRecordTokenTextMax && !record_is_keyword(text);
}

bool record_text_writable(const char *text, std::size_t written_length) noexcept {
  if (text == nullptr || written_length > kRecordTokenTextMax) return false;
  if (std::strchr(text, '"') != nullptr) return false;
  return std::strstr(text, "\r\n") == nullptr;
}

bool record_string_writable(Context *context, const String *string) noexcept {
  const char *text = string_text(context, string);
  return text != nullptr && record_text_writable(text, std::strlen(text));
}

}  // namespace dadoz
