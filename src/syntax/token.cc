/*
 * Frees the number or string a token owns; payloads of other kinds are shared or belong to tables,
 * so the default branch leaves them alone.
 */
#include "syntax/token.h"

#include "runtime/number.h"
#include "runtime/string_value.h"

namespace dadoz {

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
