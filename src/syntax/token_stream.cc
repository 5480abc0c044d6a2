#include "syntax/token_stream.h"

#include "runtime/alloc.h"
#include "runtime/multiqueue.h"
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
  stream->cursor = -1;
  stream->quoted = quoted;
  stream->names = names;
  stream->lookahead = multiqueue_create(context);
  if (stream->lookahead == nullptr || input_open(parts, &stream->input) != 0) {
    multiqueue_release(context, stream->lookahead, nullptr);
    mem_free(stream);
    return nullptr;
  }
  return stream;
}

void token_stream_close(Context *context, TokenStream *stream) {
  if (stream == nullptr) return;
  multiqueue_release(context, stream->lookahead, nullptr);
  input_close(stream->input);
  mem_free(stream->token_lines);
  mem_free(stream);
}

Value token_next(Context *context, TokenStream *stream) {
  if (context == nullptr || stream == nullptr) return nullptr;
  if (multiqueue_has_next(context, stream->lookahead)) {
    ++stream->cursor;
    return multiqueue_next(context, stream->lookahead);
  }
  if (stream->token_count == stream->token_capacity) {
    std::size_t capacity = stream->token_capacity == 0 ? 256 : stream->token_capacity * 2;
    auto *lines = static_cast<std::uint32_t *>(
        mem_realloc(stream->token_lines, capacity * sizeof(std::uint32_t)));
    if (lines == nullptr) return nullptr;
    stream->token_lines = lines;
    stream->token_capacity = capacity;
  }
  Value token = lexer_next(context, stream);
  if (!multiqueue_append(context, stream->lookahead, token)) {
    // A token that cannot be kept for a later push-back is not handed out.
    token_release(context, token);
    return nullptr;
  }
  stream->token_lines[stream->token_count] = stream->token_start_line;
  stream->cursor = static_cast<std::ptrdiff_t>(stream->token_count++);
  return token;
}

void token_push_back(Context *context, TokenStream *stream) {
  if (context == nullptr || stream == nullptr) return;
  multiqueue_back(context, stream->lookahead);
  if (stream->cursor >= 0) --stream->cursor;
}

std::uint32_t token_stream_line(const TokenStream *stream) {
  return stream == nullptr ? 0 : stream->line;
}

std::uint32_t token_stream_token_line(const TokenStream *stream) {
  if (stream == nullptr || stream->cursor < 0) return 0;
  return stream->token_lines[stream->cursor];
}

const char *token_stream_file_name(const TokenStream *stream) {
  return stream == nullptr ? "" : input_full_name(stream->input);
}

}  // namespace dadoz
