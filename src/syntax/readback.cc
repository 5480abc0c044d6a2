#include "syntax/readback.h"

#include <cstring>

#include "runtime/string_value.h"
#include "runtime/text.h"
#include "syntax/char_class.h"
#include "syntax/lexer.h"

namespace dadoz {

bool is_keyword_text(const char *text) noexcept {
  static constexpr const char *kKeywords[] = {"if", "else", "while", "mark", "true", "false"};
  for (const char *keyword : kKeywords) {
    if (text_equal_nocase(text, keyword)) return true;
  }
  return false;
}

bool name_reads_back(Context *context, const String *atom) noexcept {
  const char *text = string_text(context, atom);
  if (text == nullptr || !is_name_start(static_cast<unsigned char>(text[0]))) return false;
  std::size_t length = 1;
  for (const char *p = text + 1; *p != '\0'; ++p, ++length) {
    if (!is_name_char(static_cast<unsigned char>(*p))) return false;
  }
  // Every keyword is two, four or five letters long.
  const bool may_be_keyword = length == 2 || length == 4 || length == 5;
  return length <= kTokenTextLimit && !(may_be_keyword && is_keyword_text(text));
}

bool text_reads_back(const char *text, std::size_t written_length) noexcept {
  if (text == nullptr || written_length > kTokenTextLimit) return false;
  if (std::strchr(text, '"') != nullptr) return false;
  return std::strstr(text, "\r\n") == nullptr;
}

bool string_reads_back(Context *context, const String *string) noexcept {
  const char *text = string_text(context, string);
  return text != nullptr && text_reads_back(text, std::strlen(text));
}

}  // namespace dadoz
