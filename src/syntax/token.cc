#include "syntax/token.h"

#include "runtime/number.h"
#include "runtime/string_value.h"

namespace dadoz {

namespace {

bool is_punct(Value token, Punct which) {
  return token_kind_of(token) == TokenKind::Punctuation &&
         reinterpret_cast<std::uintptr_t>(unbox(token)) == static_cast<std::uintptr_t>(which);
}

}  // namespace

std::uint32_t token_kind(Context *, Value token) {
  return static_cast<std::uint32_t>(token_kind_of(token));
}

bool token_is_none(Context *, Value token) {
  return token_kind_of(token) == TokenKind::None;
}

bool token_is_end(Context *, Value token) {
  return token_kind_of(token) == TokenKind::End;
}

bool token_is_open_bracket(Context *, Value token) {
  return is_punct(token, Punct::open_bracket);
}

bool token_is_close_bracket(Context *, Value token) {
  return is_punct(token, Punct::close_bracket);
}

bool token_is_comma(Context *, Value token) {
  return is_punct(token, Punct::comma);
}

bool token_is_boolean(Context *, Value token) {
  return token_kind_of(token) == TokenKind::Boolean;
}

bool token_is_number(Context *, Value token) {
  return token_kind_of(token) == TokenKind::Number;
}

bool token_is_string(Context *, Value token) {
  TokenKind kind = token_kind_of(token);
  return kind == TokenKind::String || kind == TokenKind::StringWithPercent;
}

bool token_is_name(Context *, Value token) {
  return token_kind_of(token) == TokenKind::Name;
}

void token_release(Context *context, Value token) {
  switch (token_kind_of(token)) {
    case TokenKind::Number:
      number_release(context, static_cast<Number *>(unbox(token)));
      break;
    case TokenKind::String:
    case TokenKind::StringWithPercent:
      string_release(context, static_cast<String *>(unbox(token)));
      break;
    default:
      break;
  }
}

}  // namespace dadoz
