// The token stream of one map, product or registry file: the input file, the
// lexer's state, and a look-ahead that allows any number of push-backs.
#pragma once

#include <cstdint>

#include "runtime/cell.h"

namespace dadoz {

struct Context;
struct Namespace;
struct SymbolTable;
struct PathParts;
struct TokenStream;

// Opens the file named by the joined parts (all empty: the standard input)
// with the given tables: names are interned in `names`, quoted symbols in
// `quoted`; both stay with the caller. Null when memory runs out or the file
// is missing or cannot be read (the file functions then create it empty and
// open it again).
TokenStream *token_stream_open(Context *context, SymbolTable *quoted, Namespace *names,
                               const PathParts &parts);

// Closes the input and releases the stream (not the tokens of its
// look-ahead). Null does nothing.
void token_stream_close(Context *context, TokenStream *stream);

// The next token: the next one of the look-ahead when tokens were pushed
// back, otherwise a new one from the lexer. Null (a token without
// kind) when memory ran out. After the end token, every call gives the end
// token again.
Value token_next(Context *context, TokenStream *stream);

// Steps back one token: the token last delivered is delivered again by the
// next token_next(). Any number in a row, back over the latest 256 tokens
// read (the look-ahead keeps no more, so its memory does not grow with the
// file); before the first of them it does nothing more.
void token_push_back(Context *context, TokenStream *stream);

// True when a read of the file failed: the lexer gave the end token there,
// but the file goes on. A load must not take the records read so far for
// the whole file (a save would write the rest of it away).
bool token_stream_read_failed(const TokenStream *stream);

// The lexer's line number: 1 plus the line feeds read so far.
std::uint32_t token_stream_line(const TokenStream *stream);

// The line on which the token last delivered by token_next() started; 0
// before the first token (or after pushing back past it).
std::uint32_t token_stream_token_line(const TokenStream *stream);

// The joined name of the file being read.
const char *token_stream_file_name(const TokenStream *stream);

}  // namespace dadoz
