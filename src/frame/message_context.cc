// Placeholder until the message-file reader lands: the context opens no file
// and every fetch reports that no text is available.
#include "frame/message_context.h"

#include "dadoz.h"
#include "frame/library.h"
#include "runtime/alloc.h"

namespace dadoz {

struct MessageContext {
  bool ready;
};

std::int32_t message_context_open(MessageContext **out) {
  *out = static_cast<MessageContext *>(mem_calloc(sizeof(MessageContext)));
  if (*out == nullptr) return DADOZ_NOMEM;
  return DADOZ_OK;
}

void message_context_close(MessageContext *messages) {
  mem_free(messages);
}

std::int32_t error_text_fetch(MessageContext *messages, std::int32_t, char **err) {
  if (err != nullptr) *err = nullptr;
  if (messages == nullptr || !messages->ready) return DADOZ_IO;
  return DADOZ_IO;
}

void set_error_text(std::int32_t number, char **err) {
  if (err == nullptr) return;
  error_text_fetch(library_messages(), number, err);
}

}  // namespace dadoz
