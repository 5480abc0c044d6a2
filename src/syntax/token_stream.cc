/*
 * Delivers lexer tokens through a ring of the latest ones, steered by two running totals.
 * token_next() asks the lexer only when `delivered` has caught up with `produced`; otherwise it
 * replays from the ring. token_push_back() just lowers `delivered`, so the token given back must
 * not have been released by its reader.
 */
#include "syntax/token_stream.h"

#include "runtime/alloc.h"
#include "syntax/input_file.h"
#include "syntax/token.h"
#include "syntax/token_stream_state.h"

namespace dadoz {

TokenStream *token_stream_open(Context *context, SymbolTable *quoted, Namespace *names,
                               const PathParts &parts) {
  if (context == nullptr) return nullptr;
  auto *stream = static_cast<TokenStream *>(mem_calloc(sizeof(TokenStream)));
  if (stream == nullptr) return nullptr;
  stream->line = 1;
  stream->quoted = quoted;
  stream->names = names;
  // The input is opened last, so a failure here leaves only the record to free.
  if (input_open(parts, &stream->input) != 0) {
    mem_free(stream);
    return nullptr;
  }
  return stream;
}

void token_stream_close(Context *, TokenStream *stream) {
  if (stream == nullptr) return;
  input_close(stream->input);
  mem_free(stream);
}

Value token_next(Context *context, TokenStream *stream) {
  if (context == nullptr || stream == nullptr) return nullptr;
  // After three reads and one push-back, `produced` is 3 and `delivered` is 2, so ring[2] is given
  // again.
  if (stream->delivered < stream->produced) {
    return stream->ring[stream->delivered++ % kTokenLookBack];
  }
  Value token = lexer_next(context, stream);
  const std::size_t at = stream->produced % kTokenLookBack;
  stream->ring[at] = token;
  stream->ring_lines[at] = stream->token_start_line;
  stream->delivered = ++stream->produced;
  return token;
}

void token_push_back(Context *context, TokenStream *stream) {
  if (context == nullptr || stream == nullptr) return;
  // The token to deliver again must still be in the ring.
  if (stream->delivered > 0 && stream->produced - stream->delivered + 1 <= kTokenLookBack) {
    // With 300 tokens produced, `delivered` can fall to 44, the oldest token still held; a further
    // call changes nothing.
    --stream->delivered;
  }
}

bool token_stream_read_failed(const TokenStream *stream) {
  return stream != nullptr && input_read_failed(stream->input);
}

std::uint32_t token_stream_line(const TokenStream *stream) {
  return stream == nullptr ? 0 : stream->line;
}

std::uint32_t token_stream_token_line(const TokenStream *stream) {
  if (stream == nullptr || stream->delivered == 0) return 0;
  return stream->ring_lines[(stream->delivered - 1) % kTokenLookBack];
}

const char *token_stream_file_name(const TokenStream *stream) {
  return stream == nullptr ? "" : input_full_name(stream->input);
}

}  // namespace dadoz
