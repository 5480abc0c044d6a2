#include "syntax/lexer.h"

#include "runtime/context.h"
#include "runtime/namespace.h"
#include "runtime/number.h"
#include "runtime/string_value.h"
#include "runtime/symbol_table.h"
#include "runtime/text.h"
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

  Value box(TokenKind kind, std::uintptr_t payload = 0) {
    return give_token_kind(context_, kind, reinterpret_cast<Value>(payload), true);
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
  unsigned char c = 0;
  std::uint32_t lines = 0;
  scan_block([&](unsigned char d) {
    if (d == '"') return false;
    if (d == '\n') ++lines;
    if (d == '%') percent = true;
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
    if (count < kTokenTextLimit) text[count] = static_cast<char>(c);
    ++count;
  }
  if (count > kTokenTextLimit) return box(TokenKind::TooLong);
  text[count] = '\0';
  String *string = string_new_length(context_, text, count);
  if (string == nullptr) return nullptr;
  return give_token_kind(context_, percent ? TokenKind::StringWithPercent : TokenKind::String,
                         string, false);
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
  return give_token_kind(context_, TokenKind::Number, number, false);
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

  const char *text = stream_->text;
  if (count >= 2 && count <= 5) {
    static constexpr struct {
      const char *word;
      std::size_t length;
      TokenKind kind;
      std::uintptr_t payload;
    } kKeywords[] = {
        {"if", 2, TokenKind::Punctuation, static_cast<std::uintptr_t>(Punct::kw_if)},
        {"else", 4, TokenKind::Punctuation, static_cast<std::uintptr_t>(Punct::kw_else)},
        {"while", 5, TokenKind::Punctuation, static_cast<std::uintptr_t>(Punct::kw_while)},
        {"mark", 4, TokenKind::Punctuation, static_cast<std::uintptr_t>(Punct::kw_mark)},
        {"true", 4, TokenKind::Boolean, 1},
        {"false", 5, TokenKind::Boolean, 0},
    };
    // Only words of the same length and first letter are compared.
    const unsigned char first = static_cast<unsigned char>(text[0]) | 0x20u;
    for (const auto &keyword : kKeywords) {
      if (keyword.length == count && static_cast<unsigned char>(keyword.word[0]) == first &&
          text_equal_nocase(text, keyword.word)) {
        return box(keyword.kind, keyword.payload);
      }
    }
  }
  // A name met before is found without making a string for it.
  if (String *known = namespace_find_atom(context_, stream_->names, text); known != nullptr) {
    return give_token_kind(context_, TokenKind::Name, known, false);
  }
  String *string = string_new_length(context_, text, count);
  if (string == nullptr) return nullptr;
  String *atom = namespace_intern(context_, stream_->names, string);
  if (atom == nullptr) return nullptr;
  return give_token_kind(context_, TokenKind::Name, atom, false);
}

}  // namespace

Value lexer_next(Context *context, TokenStream *stream) {
  if (context == nullptr || stream == nullptr) return nullptr;
  return Scanner(context, stream).next();
}

}  // namespace dadoz
