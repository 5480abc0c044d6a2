// The token stream's record, shared by the stream and the lexer (not for
// other modules: they use token_stream.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/cell.h"
#include "syntax/lexer.h"

namespace dadoz {

struct InputFile;
struct Namespace;
struct SymbolTable;

// How many of the latest tokens a stream can step back over. Readers step
// back one token at a time and take or release every token they read, so a
// token further back has long been released; the window is far wider than
// any record.
inline constexpr std::size_t kTokenLookBack = 256;

// Payloads 0 to 15 of every token kind.
inline constexpr std::size_t kTokenBoxPayloads = 16;
inline constexpr std::size_t kTokenBoxCount = kTokenKindCount * kTokenBoxPayloads;

struct TokenStream {
  InputFile *input;                // owned
  SymbolTable *quoted;             // quoted symbols are interned here; the opener's
  Namespace *names;                // names are interned here; the opener's
  std::uint32_t line;              // 1 plus the line feeds the lexer has passed
  std::uint32_t token_start_line;  // where the token being read began

  // The look-ahead: the latest kTokenLookBack tokens read from the lexer and
  // the line each began on, in a ring indexed by the token's number modulo
  // its size. `produced` tokens have been read from the lexer; `delivered`
  // have been handed out (fewer after push-backs). The tokens are not owned.
  Value ring[kTokenLookBack];
  std::uint32_t ring_lines[kTokenLookBack];
  std::size_t produced;
  std::size_t delivered;

  // The shared boxes of the tokens without a value of their own, by token
  // kind and payload (kind * kTokenBoxPayloads + payload), as the context
  // gave them; null until first needed.
  Value boxes[kTokenBoxCount];

  char text[kTokenTextLimit + 4];  // the token being read
};

}  // namespace dadoz
