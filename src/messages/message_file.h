// The message-file reader: finds a product's message file for a facility and
// a language, caches its blocks in a buffer the caller hands over, and gives
// the text of a message by number (or a fallback text naming it).
//
//   MessageFile file{};                      // zero-initialised
//   size_t size = message_file_open(&file, ".", "VEZIDIZ", "ekn", &settings);
//   if (size != 0) message_buffer_attach(&file, buffer_of(size), size);
//   const char *text = message_text(&file, 2644);  // never null
//   message_file_close(&file);               // the buffer is the caller's
//
// Everything read from the file (counts, index entries, block numbers,
// offsets) is checked before it is used; a damaged file gives fallback texts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "messages/language.h"
#include "messages/message_file_format.h"
#include "messages/message_io.h"

namespace dadoz {

struct MessageTable;

enum MessageFileState : std::uint8_t {
  kMessageFileCleared = 0,  // not set up
  kMessageFileMissing = 1,  // no message file could be opened
  kMessageFileOpen = 2,     // file open, blocks read on demand
  kMessageFileInMemory = 3  // every message block in the buffer, file closed
};

// The fallback mark of a text that is not the message's own.
inline constexpr std::int32_t kMessageFallback = 2;

// The longest text given out.
inline constexpr std::size_t kMessageTextMax = 121;

// Size of the buffer's control area and of one slot (header and block).
inline constexpr std::size_t kMessageBufferControl = 32;
inline constexpr std::size_t kMessageSlotHeader = 12;
inline constexpr std::size_t kMessageSlotSize = kMessageSlotHeader + msb::kBlockSize;

// The reader's record. Zero-initialise it before the first open.
struct MessageFile {
  std::uint8_t state;
  MessageIo file;
  std::uint32_t index_block_count;
  std::uint32_t message_block_count;
  std::uint32_t message_slots;  // slot number of the most recently used, or kNoSlot
  std::uint32_t index_slots;
  std::uint32_t free_slots;
  unsigned char *buffer;  // control area; slots follow it
  std::uint32_t slot_count;
  std::uint16_t attribute;  // attribute word of the last message found
  char text[kMessageTextMax + 1];
  std::int32_t fallback_mark;
  char product[32];
  char facility[32];
  char client_character_set[32];
  char fallback_character_set[32];
  char file_character_set[msb::kCharacterSetMax + 1];
  char name[256];  // the name of the file opened
  std::uint64_t file_size;
  bool first_level_loaded;
  std::uint16_t first_level[msb::kMaxIndexBlocks];
  unsigned char scratch[msb::kBlockSize];  // for blocks no slot can hold
  // With every block in memory: all messages of the file in one sorted
  // table (numbers, attribute words, texts terminated and cut to 121
  // characters), so that a lookup is one binary search; null when it could
  // not be made (no memory, or blocks whose ranges overlap).
  MessageTable *table;
};

inline constexpr std::uint32_t kNoSlot = 0xFFFFFFFFu;

// Builds the name of a message file into `destination` (256 bytes): the
// directory part, the facility (at most 5 characters), the language part (at
// most 3 characters) and ".MSB". With a directory, "\" is added unless it is
// empty or ends in "\" or ":". With none (the standard search) the directory
// is the value of the variable named like the product, else of
// "UTILITY_MSG", else "ZANTOR_HOME" (or "\RAVIZ\") followed by "ZANTOR_DBS"
// (or "DBS\"). The language part "<language>" stands for "*". False when the
// name would be 256 characters or longer.
bool message_file_name(const char *directory, const char *product, const char *facility,
                       const char *language_part, char *destination);

// Opens the message file of `product` and `facility` in the settings'
// language in `directory` (null: the standard search), falling back to the
// default language's file. Returns the buffer size to hand to
// message_buffer_attach (state 2), or 0 when no file could be used (state 1).
std::size_t message_file_open(MessageFile *file, const char *directory, const char *product,
                              const char *facility, const LanguageSettings *settings);

// Takes over `buffer` (`size` bytes, owned by the caller until
// message_file_close) and reads the message blocks into it. When every block
// was read the file is closed (state 3) and the message table is made
// (when it cannot be, lookups walk the slots as in state 2); otherwise
// lookups read what is missing on demand.
void message_buffer_attach(MessageFile *file, void *buffer, std::size_t size);

// The text of message `number` (at most 121 characters, terminated, valid
// until the next call or the close), or a fallback text naming product,
// facility and number; file->fallback_mark tells which (0 or
// kMessageFallback). Fallback texts and texts copied from a block are kept
// in file->text; with the message table the text is handed out from it.
const char *message_text(MessageFile *file, std::int32_t number);

// Closes the file if it is still open, gives the slots back, frees the
// message table and clears the record. The buffer is not freed.
void message_file_close(MessageFile *file);

}  // namespace dadoz
