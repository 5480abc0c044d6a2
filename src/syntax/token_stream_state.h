// The token stream's record, shared by the stream and the lexer (not for
// other modules: they use token_stream.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/cell.h"
#include "syntax/lexer.h"

namespace dadoz {

struct InputFile;
struct MultiQueue;
struct Namespace;
struct SymbolTable;

struct TokenStream {
  InputFile *input;                // owned
  MultiQueue *lookahead;           // owned; the tokens in it are not
  SymbolTable *quoted;             // quoted symbols are interned here; the opener's
  Namespace *names;                // names are interned here; the opener's
  std::uint32_t line;              // 1 plus the line feeds the lexer has passed
  std::uint32_t token_start_line;  // where the token being read began

  // The line each token of the look-ahead began on, in order, and the
  // index of the token last delivered (-1 before the first).
  std::uint32_t *token_lines;
  std::size_t token_count;
  std::size_t token_capacity;
  std::ptrdiff_t cursor;

  char text[kTokenTextLimit + 4];  // the token being read
};

}  // namespace dadoz
