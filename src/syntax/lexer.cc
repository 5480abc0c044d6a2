#include "syntax/lexer.h"

#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "runtime/context.h"
#include "runtime/namespace.h"
#include "runtime/number.h"
#include "runtime/string_value.h"
#include "runtime/symbol_table.h"
#include "runtime/text.h"
#include "runtime/word_bytes.h"
#include "syntax/char_class.h"
#include "syntax/input_file.h"
#include "syntax/input_file_state.h"
#include "syntax/token.h"
#include "syntax/token_stream_state.h"

namespace dadoz {

namespace {

// One token being read from one stream.
class Scanner {
 public:
  Scanner(Context *context, TokenStream *stream) : context_(context), stream_(stream) {}

  Value next();

 private:
  // True with the next character; false at the end of the input (a read
  // error counts as the end).
  bool get(unsigned char *c) { return input_read_char_inline(stream_->input, c) == 0; }
  // Gives the character back; false when the source refuses it.
  bool unget(unsigned char c) { return input_unread_char(stream_->input, c) == 0; }

  // The fast path of the loops below: runs `step` over the characters of
  // the current block from the cursor, with the cursor held in a register,
  // while it accepts them. True when `step` refused a character (which stays
  // unread); false when the block ran out or a pushed-back character is
  // pending, and the caller goes on character by character with get().
  template <class Step>
  bool scan_block(Step step) {
    InputFile *in = stream_->input;
    if (in->has_pushed) return false;
    const char *p = in->cursor;
    const char *const e = in->end;
    while (p != e) {
      if (!step(static_cast<unsigned char>(*p))) {
        in->cursor = p;
        return true;
      }
      ++p;
    }
    in->cursor = p;
    return false;
  }

  // The shared box of a token without a value of its own; the stream keeps
  // the boxes it has used.
  Value box(TokenKind kind, std::uintptr_t payload = 0) {
    const std::size_t at = static_cast<std::size_t>(kind) * kTokenBoxPayloads + payload;
    if (payload < kTokenBoxPayloads && stream_->boxes[at] != nullptr) return stream_->boxes[at];
    Value made = give_token_kind(context_, kind, reinterpret_cast<Value>(payload), true);
    if (payload < kTokenBoxPayloads) stream_->boxes[at] = made;
    return made;
  }
  // A cell made for the token (a number or a string) with the token kind in
  // its header.
  static Value with_kind(Value cell, TokenKind kind) {
    std::uint32_t &header = cell_header(cell);
    header = (header & (kHeaderTypeMask | kHeaderBoxed)) |
             (static_cast<std::uint32_t>(kind) << kHeaderKindShift);
    return cell;
  }
  Value punct(Punct p) { return box(TokenKind::Punctuation, static_cast<std::uintptr_t>(p)); }
  Value op(Operator o) { return box(TokenKind::Operator, static_cast<std::uintptr_t>(o)); }

  // The single operator, or the doubled one when the next character repeats
  // the first; anything else is given back.
  Value single_or_double(unsigned char first, Operator single, Operator doubled);
  Value string_token();
  Value quoted_symbol();
  Value number(unsigned char first);
  Value name(unsigned char first);
  // The token of a name of `count` characters held in the stream's text: a
  // keyword, a boolean or the name's atom.
  Value name_token(std::size_t count);
  // The same for the `count` characters at `text` (in the block or the
  // stream's text), a name known not to be a keyword.
  Value atom_token(const char *text, std::size_t count);

  // The common tokens read straight from the current block: true with the
  // token in *token when the token ends inside the block; false, with
  // nothing read, when it does not (or a pushed-back character is pending),
  // and the character-by-character path reads it.
  bool fast_token(Value *token);
  bool fast_string(InputFile *in, Value *token);
  bool fast_number(InputFile *in, Value *token);
  bool fast_name(InputFile *in, Value *token);

  // Collects characters while `keep` holds, after `count` already stored
  // (0 or 1), storing at most kTokenTextLimit of them. Gives the count read;
  // *ended_by is the character that ended the run, and *at_end says the
  // input ended instead.
  template <class Keep>
  std::size_t collect(Keep keep, std::size_t count, unsigned char *ended_by, bool *at_end);

  Context *context_;
  TokenStream *stream_;
};

template <class Keep>
std::size_t Scanner::collect(Keep keep, std::size_t count, unsigned char *ended_by, bool *at_end) {
  char *text = stream_->text;
  unsigned char c = 0;
  *at_end = true;
  scan_block([&](unsigned char d) {
    if (!keep(d)) return false;
    if (count < kTokenTextLimit) text[count] = static_cast<char>(d);
    ++count;
    return true;
  });
  while (get(&c)) {
    if (!keep(c)) {
      *at_end = false;
      *ended_by = c;
      break;
    }
    if (count < kTokenTextLimit) text[count] = static_cast<char>(c);
    ++count;
  }
  text[count < kTokenTextLimit ? count : kTokenTextLimit] = '\0';
  return count;
}

Value Scanner::next() {
  unsigned char c = 0;
  // White space and comments.
  for (;;) {
    if (Value token = nullptr; fast_token(&token)) return token;
    std::uint32_t lines = 0;
    scan_block([&](unsigned char d) {
      if (!is_blank(d)) return false;
      if (d == '\n') ++lines;
      return true;
    });
    stream_->line += lines;
    if (!get(&c)) return box(TokenKind::End);
    if (is_blank(c)) {
      if (c == '\n') ++stream_->line;
      continue;
    }
    if (c == '#') {
      scan_block([](unsigned char d) { return d != '\n'; });
      do {
        if (!get(&c)) return box(TokenKind::End);
      } while (c != '\n');
      ++stream_->line;
      continue;
    }
    if (c == '/') {
      stream_->token_start_line = stream_->line;
      unsigned char d = 0;
      if (!get(&d)) return box(TokenKind::Error);
      if (d != '*') {
        if (!unget(d)) return box(TokenKind::PushBackFailed);
        return op(Operator::divide);
      }
      bool star = false;
      for (;;) {
        if (!get(&d)) return box(TokenKind::Error);
        if (star && d == '/') break;
        star = d == '*';
        if (d == '\n') ++stream_->line;
      }
      continue;
    }
    break;
  }
  stream_->token_start_line = stream_->line;

  switch (c) {
    case '[':
      return punct(Punct::open_bracket);
    case ']':
      return punct(Punct::close_bracket);
    case '{':
      return punct(Punct::open_brace);
    case '}':
      return punct(Punct::close_brace);
    case '(':
      return punct(Punct::open_paren);
    case ')':
      return punct(Punct::close_paren);
    case ':':
      return punct(Punct::colon);
    case ',':
      return punct(Punct::comma);
    case ';':
      return punct(Punct::semicolon);
    case '.':
      return punct(Punct::dot);
    case '+':
      return op(Operator::plus);
    case '-':
      return op(Operator::minus);
    case '*':
      return op(Operator::times);
    case '<':
      return op(Operator::less);
    case '>':
      return op(Operator::greater);
    case '=': {
      unsigned char d = 0;
      if (!get(&d)) return punct(Punct::equals);
      if (d == '=') return op(Operator::equal);
      if (!unget(d)) return box(TokenKind::PushBackFailed);
      return punct(Punct::equals);
    }
    case '!': {
      unsigned char d = 0;
      if (get(&d) && d == '=') return op(Operator::not_equal);
      // The character after it goes with the error; a line feed among
      // them still ends a line.
      if (d == '\n') ++stream_->line;
      return box(TokenKind::Error);
    }
    case '&':
      return single_or_double(c, Operator::bit_and, Operator::and_and);
    case '|':
      return single_or_double(c, Operator::bit_or, Operator::or_or);
    case '^':
      return single_or_double(c, Operator::bit_xor, Operator::xor_xor);
    case '"':
      return string_token();
    case '\'':
      return quoted_symbol();
    default:
      break;
  }
  if (is_digit(c)) return number(c);
  if (is_name_start(c)) return name(c);
  return box(TokenKind::Error);
}

Value Scanner::single_or_double(unsigned char first, Operator single, Operator doubled) {
  unsigned char d = 0;
  if (!get(&d)) return op(single);
  if (d == first) return op(doubled);
  if (!unget(d)) return box(TokenKind::PushBackFailed);
  return op(single);
}

Value Scanner::string_token() {
  char *text = stream_->text;
  std::size_t count = 0;
  bool percent = false;
  bool zero = false;
  unsigned char c = 0;
  std::uint32_t lines = 0;
  scan_block([&](unsigned char d) {
    if (d == '"') return false;
    if (d == '\n') ++lines;
    if (d == '%') percent = true;
    if (d == '\0') zero = true;
    if (count < kTokenTextLimit) text[count] = static_cast<char>(d);
    ++count;
    return true;
  });
  stream_->line += lines;
  for (;;) {
    if (!get(&c)) return box(TokenKind::Error);
    if (c == '"') break;
    if (c == '\n') ++stream_->line;
    if (c == '%') percent = true;
    if (c == '\0') zero = true;
    if (count < kTokenTextLimit) text[count] = static_cast<char>(c);
    ++count;
  }
  if (count > kTokenTextLimit) return box(TokenKind::TooLong);
  // A string value ends at a zero byte: one inside would cut the text, so
  // such a string is no token of the syntax.
  if (zero) return box(TokenKind::Error);
  text[count] = '\0';
  String *string = string_new_length(context_, text, count);
  if (string == nullptr) return nullptr;
  return with_kind(string, percent ? TokenKind::StringWithPercent : TokenKind::String);
}

Value Scanner::quoted_symbol() {
  unsigned char ended_by = 0;
  bool at_end = false;
  std::size_t count =
      collect([](unsigned char c) { return !is_delimiter(c); }, 0, &ended_by, &at_end);
  if (!at_end && !unget(ended_by)) return box(TokenKind::PushBackFailed);
  if (count > kTokenTextLimit) return box(TokenKind::TooLong);
  String *string = string_new(context_, stream_->text);
  if (string == nullptr) return nullptr;
  Value symbol = symtab_intern(context_, stream_->quoted, string, string_hash_value,
                               string_equal_value, string_release_value);
  if (symbol == nullptr) return nullptr;
  return give_token_kind(context_, TokenKind::QuotedSymbol, symbol, true);
}

Value Scanner::number(unsigned char first) {
  unsigned char ended_by = 0;
  bool at_end = false;
  stream_->text[0] = static_cast<char>(first);
  std::size_t count = collect([](unsigned char c) { return is_digit(c); }, 1, &ended_by, &at_end);
  bool bad_end = !at_end && !is_delimiter(ended_by);
  if (!at_end && !bad_end && !unget(ended_by)) return box(TokenKind::PushBackFailed);
  if (count > kTokenTextLimit) return box(TokenKind::BadNumber);
  if (bad_end) return box(TokenKind::Error);
  std::uint32_t value = 0;
  if (!number_parse(stream_->text, &value)) return box(TokenKind::BadNumber);
  Number *number = number_new(context_, value);
  if (number == nullptr) return nullptr;
  return with_kind(number, TokenKind::Number);
}

Value Scanner::name(unsigned char first) {
  unsigned char ended_by = 0;
  bool at_end = false;
  stream_->text[0] = static_cast<char>(first);
  std::size_t count =
      collect([](unsigned char c) { return is_name_char(c); }, 1, &ended_by, &at_end);
  bool bad_end = !at_end && !is_delimiter(ended_by);
  if (!at_end && !bad_end && !unget(ended_by)) return box(TokenKind::PushBackFailed);
  if (count > kTokenTextLimit) return box(TokenKind::TooLong);
  if (bad_end) return box(TokenKind::Error);

  return name_token(count);
}

// The keywords and the two boolean words, compared without regard to
// letter case; no two share a first letter, by which keyword_of picks one.
struct Keyword {
  const char *word;  // lower case
  std::size_t length;
  TokenKind kind;
  std::uintptr_t payload;
};

constexpr Keyword kKeywords[] = {
    {"if", 2, TokenKind::Punctuation, static_cast<std::uintptr_t>(Punct::kw_if)},
    {"else", 4, TokenKind::Punctuation, static_cast<std::uintptr_t>(Punct::kw_else)},
    {"while", 5, TokenKind::Punctuation, static_cast<std::uintptr_t>(Punct::kw_while)},
    {"mark", 4, TokenKind::Punctuation, static_cast<std::uintptr_t>(Punct::kw_mark)},
    {"true", 4, TokenKind::Boolean, 1},
    {"false", 5, TokenKind::Boolean, 0},
};

// The keyword the `count` characters at `text` spell, or null. Only the one
// word of the same length and first letter is compared; most names are
// longer than every keyword and are told apart by their length alone.
[[gnu::always_inline]] inline const Keyword *keyword_of(const char *text, std::size_t count) {
  if (count != 2 && count != 4 && count != 5) return nullptr;
  const Keyword *keyword = nullptr;
  switch (fold_ascii(static_cast<unsigned char>(text[0]))) {
    case 'i':
      keyword = &kKeywords[0];
      break;
    case 'e':
      keyword = &kKeywords[1];
      break;
    case 'w':
      keyword = &kKeywords[2];
      break;
    case 'm':
      keyword = &kKeywords[3];
      break;
    case 't':
      keyword = &kKeywords[4];
      break;
    case 'f':
      keyword = &kKeywords[5];
      break;
    default:
      return nullptr;
  }
  if (keyword->length != count) return nullptr;
  // Every keyword is letters only, and a byte with bit 0x20 set is a given
  // lower-case letter only when it is that letter in either case.
  if (count == 2) {
    return ((static_cast<unsigned char>(text[1]) | 0x20) == keyword->word[1]) ? keyword : nullptr;
  }
  std::uint32_t have = 0;
  std::uint32_t want = 0;
  std::memcpy(&have, text, 4);
  std::memcpy(&want, keyword->word, 4);
  if ((have | 0x20202020u) != want) return nullptr;
  if (count == 5 && (static_cast<unsigned char>(text[4]) | 0x20) != keyword->word[4]) {
    return nullptr;
  }
  return keyword;
}

Value Scanner::name_token(std::size_t count) {
  const char *text = stream_->text;
  if (const Keyword *keyword = keyword_of(text, count); keyword != nullptr) {
    return box(keyword->kind, keyword->payload);
  }
  return atom_token(text, count);
}

Value Scanner::atom_token(const char *text, std::size_t count) {
  // A name met before is found without making a string for it.
  String *atom =
      namespace_intern_text(context_, stream_->names, text, count, text_fold_hash(text, count));
  if (atom == nullptr) return nullptr;
  return with_kind(atom, TokenKind::Name);
}

namespace {

// What a character starts, for the tokens read straight from the block.
enum class Start : unsigned char { other, blank, line_feed, punct, op, quote, digit, name };

struct StartEntry {
  Start start;
  unsigned char payload;
};

constexpr std::array<StartEntry, 256> make_starts() {
  std::array<StartEntry, 256> table{};
  auto punct = [&](char c, Punct p) {
    table[static_cast<unsigned char>(c)] = {Start::punct, static_cast<unsigned char>(p)};
  };
  auto op = [&](char c, Operator o) {
    table[static_cast<unsigned char>(c)] = {Start::op, static_cast<unsigned char>(o)};
  };
  punct('[', Punct::open_bracket);
  punct(']', Punct::close_bracket);
  punct('{', Punct::open_brace);
  punct('}', Punct::close_brace);
  punct('(', Punct::open_paren);
  punct(')', Punct::close_paren);
  punct(':', Punct::colon);
  punct(',', Punct::comma);
  punct(';', Punct::semicolon);
  punct('.', Punct::dot);
  op('+', Operator::plus);
  op('-', Operator::minus);
  op('*', Operator::times);
  op('<', Operator::less);
  op('>', Operator::greater);
  table[' '] = {Start::blank, 0};
  table['\t'] = {Start::blank, 0};
  table['\r'] = {Start::blank, 0};
  table['\n'] = {Start::line_feed, 0};
  table['"'] = {Start::quote, 0};
  for (int c = '0'; c <= '9'; ++c) table[c] = {Start::digit, 0};
  for (int c = 'a'; c <= 'z'; ++c) table[c] = {Start::name, 0};
  for (int c = 'A'; c <= 'Z'; ++c) table[c] = {Start::name, 0};
  table['_'] = {Start::name, 0};
  return table;
}

constexpr std::array<StartEntry, 256> kStarts = make_starts();

}  // namespace

bool Scanner::fast_token(Value *token) {
  InputFile *in = stream_->input;
  if (in->has_pushed) return false;
  // Blanks first; the rest of the block, when only blanks are left, goes to
  // the character-by-character path.
  const char *p = in->cursor;
  const char *const end = in->end;
  StartEntry entry{};
  for (;; ++p) {
    if (p == end) {
      in->cursor = p;
      return false;
    }
    entry = kStarts[static_cast<unsigned char>(*p)];
    if (entry.start == Start::blank) continue;
    if (entry.start == Start::line_feed) {
      ++stream_->line;
      continue;
    }
    break;
  }
  in->cursor = p;
  switch (entry.start) {
    case Start::punct:
      stream_->token_start_line = stream_->line;
      ++in->cursor;
      *token = box(TokenKind::Punctuation, entry.payload);
      return true;
    case Start::op:
      stream_->token_start_line = stream_->line;
      ++in->cursor;
      *token = box(TokenKind::Operator, entry.payload);
      return true;
    case Start::quote:
      return fast_string(in, token);
    case Start::digit:
      return fast_number(in, token);
    case Start::name:
      return fast_name(in, token);
    case Start::other:
    case Start::blank:
    case Start::line_feed:
      break;
  }
  return false;
}

// The closing quote of a string whose text starts at `p`, searched up to
// `end`; null when the block holds none. Adds the line feeds before it to
// *lines, sets *percent when a "%" comes before it and *zero when a zero
// byte does.
const char *string_close(const char *p, const char *end, std::uint32_t *lines, bool *percent,
                         bool *zero) {
#if defined(__SSE2__)
  // Sixteen bytes at a time while the block holds them: a mask of each of
  // the four characters, cut at the first quote.
  const __m128i quotes = _mm_set1_epi8('"');
  const __m128i feeds = _mm_set1_epi8('\n');
  const __m128i percents = _mm_set1_epi8('%');
  const __m128i zeros = _mm_setzero_si128();
  for (; end - p >= 16; p += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    const auto quote = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, quotes)));
    const unsigned before = quote == 0 ? 0xFFFFu : (quote & (0u - quote)) - 1;
    unsigned feed = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, feeds))) & before;
    for (; feed != 0; feed &= feed - 1) ++*lines;
    const __m128i marks =
        _mm_or_si128(_mm_cmpeq_epi8(bytes, percents), _mm_cmpeq_epi8(bytes, zeros));
    if ((static_cast<unsigned>(_mm_movemask_epi8(marks)) & before) != 0) {
      const auto seen = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, zeros)));
      if ((seen & before) != 0) *zero = true;
      if ((static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, percents))) & before) !=
          0) {
        *percent = true;
      }
    }
    if (quote != 0) return p + std::countr_zero(quote);
  }
#endif
  const auto *close =
      static_cast<const char *>(std::memchr(p, '"', static_cast<std::size_t>(end - p)));
  if (close == nullptr) return nullptr;
  for (const char *at = p; (at = static_cast<const char *>(std::memchr(
                                at, '\n', static_cast<std::size_t>(close - at)))) != nullptr;
       ++at) {
    ++*lines;
  }
  if (std::memchr(p, '%', static_cast<std::size_t>(close - p)) != nullptr) *percent = true;
  if (std::memchr(p, '\0', static_cast<std::size_t>(close - p)) != nullptr) *zero = true;
  return close;
}

bool Scanner::fast_string(InputFile *in, Value *token) {
  const char *const p = in->cursor + 1;
  std::uint32_t lines = 0;
  bool percent = false;
  bool zero = false;
  const char *const close = string_close(p, in->end, &lines, &percent, &zero);
  if (close == nullptr) return false;
  const std::size_t count = static_cast<std::size_t>(close - p);
  stream_->token_start_line = stream_->line;
  stream_->line += lines;
  in->cursor = close + 1;
  if (count > kTokenTextLimit || zero) {
    *token = box(count > kTokenTextLimit ? TokenKind::TooLong : TokenKind::Error);
    return true;
  }
  String *string = string_new_length(context_, p, count);
  *token = string == nullptr
               ? nullptr
               : with_kind(string, percent ? TokenKind::StringWithPercent : TokenKind::String);
  return true;
}

// The digits starting at `p` (a digit) when fewer than eight of them come
// before another byte and eight bytes lie before `end`: true, with the end
// of the digits in *after and their value in *value, the eight bytes read
// and converted as one word. False otherwise (nothing set).
bool short_digits(const char *p, const char *end, const char **after, std::uint64_t *value) {
  if constexpr (std::endian::native != std::endian::little) return false;
  if (end - p < 8) return false;
  if (!is_digit(static_cast<unsigned char>(p[1]))) {
    // One digit, the most common number.
    *after = p + 1;
    *value = static_cast<std::uint64_t>(*p - '0');
    return true;
  }
  const std::uint64_t word = load_word(p);
  // A digit's byte becomes its value; a byte below "0" gets its high bit
  // from the subtraction, one above "9" from the addition. Borrows and
  // carries run only from a byte that is no digit into the bytes after it,
  // so the first byte flagged is the first that is no digit.
  const std::uint64_t values = word - 0x30 * kByteOnes;
  const std::uint64_t others = ((word + 0x46 * kByteOnes) | values) & kByteHighs;
  if (others == 0) return false;
  // The first byte is a digit, so there are 2 to 7 of them; moved to the top
  // of the word (the last digit in the highest byte), zeros below them.
  const int digits = std::countr_zero(others) / 8;
  std::uint64_t v = values << (64 - 8 * digits);
  // Neighbouring digits joined, then pairs of them, then fours.
  v = ((v * (10 * 256 + 1)) >> 8) & 0x00FF00FF00FF00FFull;
  v = ((v * (100 * 65536 + 1)) >> 16) & 0x0000FFFF0000FFFFull;
  v = (v * (10000 * (std::uint64_t{1} << 32) + 1)) >> 32;
  *after = p + digits;
  *value = v;
  return true;
}

bool Scanner::fast_number(InputFile *in, Value *token) {
  const char *const start = in->cursor;
  const char *const end = in->end;
  const char *p = start;
  std::uint64_t value = 0;
  bool fits = true;
  if (!short_digits(start, end, &p, &value)) {
    for (; p != end && is_digit(static_cast<unsigned char>(*p)); ++p) {
      if (fits) {
        value = value * 10 + static_cast<std::uint64_t>(*p - '0');
        fits = value <= UINT32_MAX;
      }
    }
  }
  // The digits may go on in the next block.
  if (p == end) return false;
  stream_->token_start_line = stream_->line;
  const std::size_t count = static_cast<std::size_t>(p - start);
  const bool bad_end = !is_delimiter(static_cast<unsigned char>(*p));
  // A character that may not end a number is taken with it.
  in->cursor = bad_end ? p + 1 : p;
  if (count > kTokenTextLimit || (!bad_end && !fits)) {
    *token = box(TokenKind::BadNumber);
  } else if (bad_end) {
    *token = box(TokenKind::Error);
  } else {
    Number *number = number_new(context_, static_cast<std::uint32_t>(value));
    *token = number == nullptr ? nullptr : with_kind(number, TokenKind::Number);
  }
  return true;
}

// The first character from `p` that does not continue a name, or `end`.
const char *name_end(const char *p, const char *end) {
#if defined(__SSE2__)
  // Sixteen bytes at a time while the block holds them: letters (either
  // case, bit 0x20 set), digits and "_". Bytes from 128 up compare as
  // negative and are none of them.
  const __m128i case_bit = _mm_set1_epi8(0x20);
  const __m128i before_a = _mm_set1_epi8('a' - 1);
  const __m128i after_z = _mm_set1_epi8('z' + 1);
  const __m128i before_0 = _mm_set1_epi8('0' - 1);
  const __m128i after_9 = _mm_set1_epi8('9' + 1);
  const __m128i underscore = _mm_set1_epi8('_');
  for (; end - p >= 16; p += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    const __m128i lower = _mm_or_si128(bytes, case_bit);
    const __m128i letter =
        _mm_and_si128(_mm_cmpgt_epi8(lower, before_a), _mm_cmpgt_epi8(after_z, lower));
    const __m128i digit =
        _mm_and_si128(_mm_cmpgt_epi8(bytes, before_0), _mm_cmpgt_epi8(after_9, bytes));
    const __m128i name =
        _mm_or_si128(_mm_or_si128(letter, digit), _mm_cmpeq_epi8(bytes, underscore));
    const auto others = static_cast<unsigned>(_mm_movemask_epi8(name)) ^ 0xFFFFu;
    if (others != 0) return p + std::countr_zero(others);
  }
#endif
  while (p != end && is_name_char(static_cast<unsigned char>(*p))) ++p;
  return p;
}

bool Scanner::fast_name(InputFile *in, Value *token) {
  const char *const start = in->cursor;
  const char *const end = in->end;
  const char *const p = name_end(start + 1, end);
  // The name may go on in the next block.
  if (p == end) return false;
  stream_->token_start_line = stream_->line;
  const std::size_t count = static_cast<std::size_t>(p - start);
  const bool bad_end = !is_delimiter(static_cast<unsigned char>(*p));
  // A character that may not end a name is taken with it.
  in->cursor = bad_end ? p + 1 : p;
  if (count > kTokenTextLimit) {
    *token = box(TokenKind::TooLong);
  } else if (bad_end) {
    *token = box(TokenKind::Error);
  } else {
    if (const Keyword *keyword = keyword_of(start, count); keyword != nullptr) {
      *token = box(keyword->kind, keyword->payload);
    } else {
      *token = atom_token(start, count);
    }
  }
  return true;
}

}  // namespace

Value lexer_next(Context *context, TokenStream *stream) {
  if (context == nullptr || stream == nullptr) return nullptr;
  return Scanner(context, stream).next();
}

}  // namespace dadoz
