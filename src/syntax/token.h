// Tokens of the value syntax and the tests by which record readers take
// them apart.
//
// A token is a runtime value whose header carries a token kind (TokenKind):
//
//   end, error, too long, bad number, push-back failed  boxes with no payload
//   punctuation/keyword, operator                        boxes of a small number
//   boolean                                             a box of 0 or 1
//   quoted symbol                                       a box of the interned symbol
//   number, string, string with percent                 the number or string cell
//   name                                                the atom itself
//
// Boxes are shared and belong to the context; atoms and quoted symbols
// belong to their tables. Only number and string tokens own something, which
// token_release() frees unless a record has taken the value over (then the
// record releases it). The payload is got with unbox().
//
// Reading a record: take a token with token_next(), test it with the
// predicate of the field, take unbox(token) when it fits; when it does not,
// release what the record took so far, token_release() the token and give
// up. A token given back with token_push_back() must not be released, since
// it will be delivered again.
#pragma once

#include <cstdint>

#include "runtime/cell.h"

namespace dadoz {

struct Context;

// Punctuation and keyword payloads (token kind "punctuation or keyword").
enum class Punct : std::uintptr_t {
  open_bracket = 0,   // [
  close_bracket = 1,  // ]
  open_brace = 2,     // {
  close_brace = 3,    // }
  open_paren = 4,     // (
  close_paren = 5,    // )
  colon = 6,          // :
  equals = 7,         // =
  comma = 8,          // ,
  semicolon = 9,      // ;
  dot = 10,           // .
  kw_if = 11,
  kw_else = 12,
  kw_while = 13,
  kw_mark = 14,
};

// Operator payloads (token kind "operator").
enum class Operator : std::uintptr_t {
  plus = 0,       // +
  minus = 1,      // -
  times = 2,      // *
  divide = 3,     // /
  equal = 4,      // ==
  not_equal = 5,  // !=
  less = 6,       // <
  greater = 7,    // >
  and_and = 8,    // &&
  or_or = 9,      // ||
  xor_xor = 10,   // ^^
  bit_and = 11,   // &
  bit_or = 12,    // |
  bit_xor = 13,   // ^
};

// The token kind of a token; 0 (none) for nothing, 0 and 1.
inline std::uint32_t token_kind(Context *, Value token) {
  return static_cast<std::uint32_t>(token_kind_of(token));
}

namespace token_detail {
inline bool is_punct(Value token, Punct which) {
  return token_kind_of(token) == TokenKind::Punctuation &&
         reinterpret_cast<std::uintptr_t>(unbox(token)) == static_cast<std::uintptr_t>(which);
}
}  // namespace token_detail

// A token without kind: nothing, 0, 1, or a cell whose token kind is 0 (the
// lexer gives nothing when memory runs out).
inline bool token_is_none(Context *, Value token) {
  return token_kind_of(token) == TokenKind::None;
}
inline bool token_is_end(Context *, Value token) {
  return token_kind_of(token) == TokenKind::End;
}
inline bool token_is_open_bracket(Context *, Value token) {
  return token_detail::is_punct(token, Punct::open_bracket);
}
inline bool token_is_close_bracket(Context *, Value token) {
  return token_detail::is_punct(token, Punct::close_bracket);
}
inline bool token_is_comma(Context *, Value token) {
  return token_detail::is_punct(token, Punct::comma);
}
inline bool token_is_boolean(Context *, Value token) {
  return token_kind_of(token) == TokenKind::Boolean;
}
inline bool token_is_number(Context *, Value token) {
  return token_kind_of(token) == TokenKind::Number;
}
// A string token, with or without "%" in it.
inline bool token_is_string(Context *, Value token) {
  const TokenKind kind = token_kind_of(token);
  return kind == TokenKind::String || kind == TokenKind::StringWithPercent;
}
inline bool token_is_name(Context *, Value token) {
  return token_kind_of(token) == TokenKind::Name;
}

// Frees what the token owns: the number of a number token, the string (and
// its text) of a string token; nothing for every other kind.
void token_release(Context *context, Value token);

}  // namespace dadoz
