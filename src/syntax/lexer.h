// The lexer of the value syntax: one token per call from a token stream's
// character source. See token.h for the tokens and docs/syntax.md for the
// syntax.
#pragma once

#include <cstdint>

#include "runtime/cell.h"

namespace dadoz {

struct Context;
struct TokenStream;

// Longest string, name, quoted symbol or digit sequence kept as a token.
inline constexpr std::uint16_t kTokenTextLimit = 2048;

// The next token from the stream's input. Every problem in the input
// becomes an error, too-long, bad-number or push-back-failed token; null (no
// token at all) only when memory for a string or a symbol runs out. A read
// error counts as the end of the input.
Value lexer_next(Context *context, TokenStream *stream);

}  // namespace dadoz
