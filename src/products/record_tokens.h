// Reading one record of a product or registry file: its tokens are taken
// one by one from the token stream, each checked for its kind.
#pragma once

#include "runtime/value_ops.h"
#include "syntax/token.h"
#include "syntax/token_stream.h"

namespace dadoz {

struct Number;
struct String;

struct RecordTokens {
  Context *context;
  TokenStream *stream;
  Value token = nullptr;  // the token taken last

  // Takes the next token when it passes `test`; otherwise releases it.
  bool next(bool (*test)(Context *, Value)) {
    token = token_next(context, stream);
    if (test(context, token)) return true;
    token_release(context, token);
    return false;
  }

  bool take_number(Number **slot) {
    if (!next(token_is_number)) return false;
    *slot = static_cast<Number *>(unbox(token));
    return true;
  }

  bool take_string(String **slot) {
    if (!next(token_is_string)) return false;
    *slot = static_cast<String *>(unbox(token));
    return true;
  }

  bool take_name(String **slot) {
    if (!next(token_is_name)) return false;
    *slot = static_cast<String *>(unbox(token));
    return true;
  }

  // The first token tells the end of the input from a record, which starts
  // with its number. False at the end (*at_end set) or for a token that is
  // not a number.
  bool take_first(Number **number, bool *at_end) {
    token = token_next(context, stream);
    *at_end = token_is_end(context, token);
    if (*at_end) return false;
    if (!token_is_number(context, token)) {
      token_release(context, token);
      return false;
    }
    *number = static_cast<Number *>(unbox(token));
    return true;
  }
};

}  // namespace dadoz
