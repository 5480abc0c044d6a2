#include "frame/message_context.h"

#include <cstring>

#include "dadoz.h"
#include "frame/library.h"
#include "messages/language.h"
#include "messages/message_file.h"
#include "messages/message_search.h"
#include "runtime/alloc.h"

namespace dadoz {

namespace {
constexpr char kProduct[] = "VEZIDIZ";
constexpr char kFacility[] = "ekn";
}  // namespace

struct MessageContext {
  bool ready;
  unsigned char *buffer;
  MessageFile file;
  LanguageSettings language;
};

namespace {

// Opens the message file in `directory` (null: the standard search).
std::size_t open_in(MessageContext *messages, const char *directory) {
  return message_file_open(&messages->file, directory, kProduct, kFacility, &messages->language);
}

}  // namespace

std::int32_t message_context_open(MessageContext **out) {
  *out = nullptr;
  auto *messages = static_cast<MessageContext *>(mem_calloc(sizeof(MessageContext)));
  if (messages == nullptr) return DADOZ_NOMEM;

  if (language_settings_from_environment(&messages->language) != 0 &&
      language_settings_parse(kDefaultLanguageSettings, sizeof kDefaultLanguageSettings - 1,
                              &messages->language) != 0) {
    mem_free(messages);
    return DADOZ_IO;
  }

  std::size_t size = open_in(messages, ".");
  if (size == 0) size = open_in(messages, "..\\dbs");
  if (size == 0) size = open_in(messages, nullptr);
  if (size == 0) {
    message_builtin_directories([&](const char *directory) {
      size = open_in(messages, directory);
      return size != 0;
    });
  }
  if (size == 0) {
    message_file_close(&messages->file);
    mem_free(messages);
    return DADOZ_MESSAGE_FILE;
  }

  messages->buffer = static_cast<unsigned char *>(mem_alloc(size));
  if (messages->buffer == nullptr) {
    message_file_close(&messages->file);
    mem_free(messages);
    return DADOZ_IO;
  }
  message_buffer_attach(&messages->file, messages->buffer, size);
  messages->ready = true;
  *out = messages;
  return DADOZ_OK;
}

void message_context_close(MessageContext *messages) {
  if (messages == nullptr) return;
  message_file_close(&messages->file);
  mem_free(messages->buffer);
  mem_free(messages);
}

std::int32_t error_text_fetch(MessageContext *messages, std::int32_t number, char **err) {
  if (messages == nullptr || !messages->ready) {
    if (err != nullptr) *err = nullptr;
    return DADOZ_IO;
  }
  const char *text = message_text(&messages->file, number);
  const bool fell_back = messages->file.fallback_mark != 0;
  if (err != nullptr) {
    const std::size_t length = std::strlen(text);
    auto *copy = static_cast<char *>(mem_alloc(length + 1));
    if (copy != nullptr) {
      std::memcpy(copy, text, length + 1);
    }
    *err = copy;
  }
  return fell_back ? DADOZ_MESSAGE_FILE : DADOZ_OK;
}

void set_error_text(std::int32_t number, char **err) {
  if (err == nullptr) return;
  error_text_fetch(library_messages(), number, err);
}

const char *message_context_file_name(const MessageContext *messages) {
  if (messages == nullptr || !messages->ready) return nullptr;
  return messages->file.name;
}

}  // namespace dadoz
