// The message context of a set-up: the language settings, the open message
// file and its buffer, through which every error text is fetched.
#pragma once

#include <cstdint>

namespace dadoz {

struct MessageContext;

// Creates the message context and opens the message file of the product
// "VEZIDIZ" and the facility "ekn" (set-up steps 3 to 6): language settings
// from "NLS_LANG"; the file from ".", then "..\dbs", then the standard search
// by product, then the library's built-in directories (messages/
// message_search.h); the buffer the reader asks for. Returns 0 with *out
// set; 1008 when the context cannot be allocated; 29 when the language
// settings or the message buffer cannot be set up; 22 when no message file
// is found. On failure *out is null and nothing is held.
std::int32_t message_context_open(MessageContext **out);

// Closes the message file and releases the buffer and the context. Null does
// nothing.
void message_context_close(MessageContext *messages);

// Stores a newly allocated copy of message `number`'s text in *err (null
// when it cannot be had). Returns 0 for the message's own text, 22 for the
// message file's fallback text, 29 when there is no usable message context.
std::int32_t error_text_fetch(MessageContext *messages, std::int32_t number, char **err);

// error_text_fetch with the current set-up's context; a null `err` does
// nothing. The exported functions call this on failure.
void set_error_text(std::int32_t number, char **err);

// The name of the message file the context opened (library path form), or
// null when it has none. For tools and diagnostics.
const char *message_context_file_name(const MessageContext *messages);

}  // namespace dadoz
