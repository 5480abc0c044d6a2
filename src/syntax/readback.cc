#include "syntax/readback.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

namespace {

// True when none of the `length` characters at `text` (a zero-terminated
// text of that length) is a double quote and none of its carriage returns
// comes right before a line feed.
bool quotable(const char *text, std::size_t length) {
  const char *p = text;
  const char *const end = text + length;
#if defined(__SSE2__)
  // Sixteen bytes at a time while the text holds them; the byte after a
  // carriage return is at most the terminating zero.
  const __m128i quotes = _mm_set1_epi8('"');
  const __m128i returns = _mm_set1_epi8('\r');
  for (; end - p >= 16; p += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, quotes)) != 0) return false;
    for (auto cr = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, returns)));
         cr != 0; cr &= cr - 1) {
      if (p[std::countr_zero(cr) + 1] == '\n') return false;
    }
  }
#endif
  for (; p != end; ++p) {
    if (*p == '"' || (*p == '\r' && p[1] == '\n')) return false;
  }
  return true;
}

}  // namespace

bool text_reads_back(const char *text, std::size_t written_length) noexcept {
  if (text == nullptr || written_length > kTokenTextLimit) return false;
  return quotable(text, std::strlen(text));
}

bool string_reads_back(Context *context, const String *string) noexcept {
  const char *text = string_text(context, string);
  if (text == nullptr) return false;
  const std::size_t length = std::strlen(text);
  return length <= kTokenTextLimit && quotable(text, length);
}

}  // namespace dadoz
