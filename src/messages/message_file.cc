#include "messages/message_file.h"

#include <cstring>

#include "platform/config_variable.h"
#include "runtime/alloc.h"

namespace dadoz {

// All messages of a file held in memory, sorted by number: one allocation
// holding the record, then the numbers, the attribute words, the text
// positions (in `texts`, kNoText for an entry whose offsets are damaged),
// the hash slots and the texts, each terminated and cut to 121 characters.
//
// The numbers rise strictly (a block's entries ascend, and the table is
// made only when the blocks' ranges do not overlap), so each number is found
// through an open hash table of positions: `slots` holds position + 1 (0:
// free), at most half full, probed linearly from the number's hash; one or
// two probes, without the mispredicted branches of a binary search.
struct MessageTable {
  std::uint32_t count;
  const std::uint16_t *numbers;
  const std::uint16_t *attributes;
  const std::uint32_t *positions;
  const char *texts;
  const std::uint32_t *slots;
  std::uint32_t slot_mask;
  std::uint32_t slot_shift;
};

namespace {

constexpr std::uint32_t kNoText = 0xFFFFFFFFu;

using msb::get16;
using msb::kBlockSize;

constexpr char kFallbackCharacterSet[] = "US7ASCII";
constexpr std::size_t kNameMax = 256;  // a name must be shorter than this

// ---- names ----------------------------------------------------------------

// A bounded text being built; `overflow` is set once it would not fit.
struct NameBuilder {
  char text[kNameMax + 1];
  std::size_t length = 0;
  bool overflow = false;

  void append(const char *s, std::size_t n) {
    if (overflow || length + n > kNameMax) {
      overflow = true;
      return;
    }
    std::memcpy(text + length, s, n);
    length += n;
  }
  void append(const char *s) { append(s, std::strlen(s)); }
  // Adds "\" unless the text is empty or ends in "\" or ":".
  void separate() {
    if (length != 0 && text[length - 1] != '\\' && text[length - 1] != ':') append("\\", 1);
  }
};

// The value of configuration variable `name` (read into 257 characters);
// 0 when it is not set.
std::size_t variable(const char *name, char (&value)[258]) {
  const std::size_t length = std::strlen(name);
  if (length == 0 || length > 0xFFFF) return 0;
  const std::int32_t n =
      config_variable_get(nullptr, name, static_cast<std::uint16_t>(length), value, 257, 0);
  if (n <= 0) return 0;
  value[n] = '\0';
  return static_cast<std::size_t>(n);
}

void copy_name(char *destination, std::size_t size, const char *source) {
  std::size_t n = source != nullptr ? std::strlen(source) : 0;
  if (n > size - 1) n = size - 1;
  if (n != 0) std::memcpy(destination, source, n);
  destination[n] = '\0';
}

// ---- slots ----------------------------------------------------------------
//
// Slot i lies at buffer + 32 + 524 * i: a 12-byte header (first and last
// message number, entry count, block number, each 16-bit; the next slot's
// number, 32-bit) and the 512 bytes of the block.

unsigned char *slot_at(MessageFile *file, std::uint32_t slot) {
  return file->buffer + kMessageBufferControl + static_cast<std::size_t>(slot) * kMessageSlotSize;
}
unsigned char *slot_data(MessageFile *file, std::uint32_t slot) {
  return slot_at(file, slot) + kMessageSlotHeader;
}
std::uint16_t slot_first(MessageFile *file, std::uint32_t s) {
  return get16(slot_at(file, s));
}
std::uint16_t slot_last(MessageFile *file, std::uint32_t s) {
  return get16(slot_at(file, s) + 2);
}
std::uint16_t slot_count(MessageFile *file, std::uint32_t s) {
  return get16(slot_at(file, s) + 4);
}
std::uint16_t slot_block(MessageFile *file, std::uint32_t s) {
  return get16(slot_at(file, s) + 6);
}
std::uint32_t slot_next(MessageFile *file, std::uint32_t s) {
  return msb::get32(slot_at(file, s) + 8);
}
void set_slot_next(MessageFile *file, std::uint32_t s, std::uint32_t next) {
  msb::put32(slot_at(file, s) + 8, next);
}

void push_front(MessageFile *file, std::uint32_t *list, std::uint32_t slot) {
  set_slot_next(file, slot, *list);
  *list = slot;
}

std::uint32_t pop_front(MessageFile *file, std::uint32_t *list) {
  const std::uint32_t slot = *list;
  if (slot != kNoSlot) *list = slot_next(file, slot);
  return slot;
}

// Takes the least recently used slot (the last) off a list.
std::uint32_t pop_back(MessageFile *file, std::uint32_t *list) {
  std::uint32_t previous = kNoSlot;
  std::uint32_t slot = *list;
  if (slot == kNoSlot) return kNoSlot;
  while (slot_next(file, slot) != kNoSlot) {
    previous = slot;
    slot = slot_next(file, slot);
  }
  if (previous == kNoSlot) {
    *list = kNoSlot;
  } else {
    set_slot_next(file, previous, kNoSlot);
  }
  return slot;
}

// Finds the first slot of a list that `match` accepts and moves it to the
// front; kNoSlot when none does.
template <class Match>
std::uint32_t find_and_raise(MessageFile *file, std::uint32_t *list, Match match) {
  std::uint32_t previous = kNoSlot;
  for (std::uint32_t slot = *list; slot != kNoSlot; slot = slot_next(file, slot)) {
    if (match(slot)) {
      if (previous != kNoSlot) {
        set_slot_next(file, previous, slot_next(file, slot));
        push_front(file, list, slot);
      }
      return slot;
    }
    previous = slot;
  }
  return kNoSlot;
}

// ---- blocks ---------------------------------------------------------------

// The number of entries of a message block, or 0 when its entry table is
// not usable (no entries, more than fit, or numbers not ascending).
std::uint16_t message_block_entries(const unsigned char *block) {
  const std::uint16_t n = get16(block);
  if (n == 0 || n > msb::kMaxEntries) return 0;
  for (std::uint16_t k = 1; k < n; ++k) {
    if (get16(block + 2 + msb::kEntrySize * k) <= get16(block + 2 + msb::kEntrySize * (k - 1))) {
      return 0;
    }
  }
  return n;
}

void record_message_slot(MessageFile *file, std::uint32_t slot, std::uint32_t block_number) {
  unsigned char *header = slot_at(file, slot);
  const unsigned char *data = header + kMessageSlotHeader;
  const std::uint16_t n = message_block_entries(data);
  // An unusable block gets an empty range that no number falls into.
  msb::put16(header, n != 0 ? get16(data + 2) : 0xFFFF);
  msb::put16(header + 2, n != 0 ? get16(data + 2 + msb::kEntrySize * (n - 1)) : 0);
  msb::put16(header + 4, n);
  msb::put16(header + 6, block_number);
}

bool read_block(MessageFile *file, std::uint32_t block_number, unsigned char *destination) {
  if (block_number == 0 || block_number > msb::kMaxBlocks) return false;
  const std::uint64_t offset = static_cast<std::uint64_t>(block_number - 1) * kBlockSize;
  if (offset + kBlockSize > file->file_size) return false;
  return message_io_read(&file->file, offset, destination, kBlockSize);
}

// The first position in [0, count) whose key is >= n, or count. `key`
// gives 0x10000 for an entry that stands for "higher than any number".
template <class Key>
std::uint32_t lower_bound(std::uint32_t count, std::uint32_t n, Key key) {
  std::uint32_t low = 0;
  std::uint32_t high = count;
  while (low < high) {
    const std::uint32_t middle = low + (high - low) / 2;
    if (key(middle) < n) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

// Reads the message block that should hold `n` through the two index levels,
// into a slot (or the scratch block when the buffer has none to give).
// Returns the block's data and its entry count, or null.
const unsigned char *load_on_demand(MessageFile *file, std::uint32_t n, std::uint16_t *entries) {
  const std::uint32_t index_count = file->index_block_count;
  if (!file->first_level_loaded) {
    if (!read_block(file, 2, file->scratch)) return nullptr;
    for (std::uint32_t i = 0; i < index_count; ++i) {
      file->first_level[i] = get16(file->scratch + 2 * i);
    }
    file->first_level_loaded = true;
  }
  const std::uint32_t b =
      lower_bound(index_count, n, [&](std::uint32_t i) { return file->first_level[i]; });
  if (b == index_count) return nullptr;

  // The second-level index block, from an index slot when one holds it.
  const std::uint32_t index_block = b + 3;
  const unsigned char *index = nullptr;
  std::uint32_t slot = kNoSlot;
  if (file->buffer != nullptr) {
    slot = find_and_raise(file, &file->index_slots,
                          [&](std::uint32_t s) { return slot_block(file, s) == index_block; });
  }
  if (slot != kNoSlot) {
    index = slot_data(file, slot);
  } else {
    if (file->buffer != nullptr) {
      slot = pop_front(file, &file->free_slots);
      if (slot == kNoSlot) slot = pop_back(file, &file->index_slots);
    }
    unsigned char *destination = slot != kNoSlot ? slot_data(file, slot) : file->scratch;
    if (!read_block(file, index_block, destination)) {
      if (slot != kNoSlot) push_front(file, &file->free_slots, slot);
      return nullptr;
    }
    if (slot != kNoSlot) {
      msb::put16(slot_at(file, slot) + 6, index_block);
      push_front(file, &file->index_slots, slot);
    }
    index = destination;
  }
  const std::uint32_t used = b + 1 == index_count
                                 ? file->message_block_count - msb::kIndexEntries * b
                                 : msb::kIndexEntries;
  const std::uint32_t d = lower_bound(used, n, [&](std::uint32_t i) -> std::uint32_t {
    const std::uint16_t e = get16(index + 2 * i);
    return (i > 0 && e == 0) ? 0x10000u : e;
  });
  if (d == used) return nullptr;
  if (d > 0 && get16(index + 2 * d) == 0) return nullptr;  // an unused entry
  const std::uint32_t block_number =
      msb::message_block_number(index_count, msb::kIndexEntries * b + d);

  // The message block: already in a slot, or read into a free slot, the
  // least recently used one, or the scratch block.
  slot = kNoSlot;
  if (file->buffer != nullptr) {
    slot = find_and_raise(file, &file->message_slots,
                          [&](std::uint32_t s) { return slot_block(file, s) == block_number; });
    if (slot != kNoSlot) {
      *entries = slot_count(file, slot);
      return slot_data(file, slot);
    }
    slot = pop_front(file, &file->free_slots);
    if (slot == kNoSlot) slot = pop_back(file, &file->message_slots);
  }
  if (slot == kNoSlot) {
    if (!read_block(file, block_number, file->scratch)) return nullptr;
    *entries = message_block_entries(file->scratch);
    return file->scratch;
  }
  if (!read_block(file, block_number, slot_data(file, slot))) {
    push_front(file, &file->free_slots, slot);
    return nullptr;
  }
  record_message_slot(file, slot, block_number);
  push_front(file, &file->message_slots, slot);
  *entries = slot_count(file, slot);
  return slot_data(file, slot);
}

// ---- texts ----------------------------------------------------------------

// Puts `length` bytes into the text field, cut to 121 characters. Texts are
// handed out in the client's character set; this reader works with
// single-byte sets and hands the bytes over unconverted.
void set_text(MessageFile *file, const char *text, std::size_t length) {
  if (length > kMessageTextMax) length = kMessageTextMax;
  std::memcpy(file->text, text, length);
  file->text[length] = '\0';
}

const char *fallback(MessageFile *file, std::int32_t number) {
  const char *templ;
  switch (file->state) {
    case kMessageFileMissing:
      templ = "Message %3 not found; No message file for product=%1, facility=%2";
      break;
    case kMessageFileOpen:
    case kMessageFileInMemory:
      templ = "Message %3 not found;  product=%1; facility=%2\n";
      break;
    default:
      templ = "message %3 not found; message handle not initialized\n";
      break;
  }
  char digits[16];
  {
    char reversed[16];
    std::size_t k = 0;
    const bool negative = number < 0;
    std::uint32_t v =
        negative ? 0u - static_cast<std::uint32_t>(number) : static_cast<std::uint32_t>(number);
    do {
      reversed[k++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v != 0);
    std::size_t j = 0;
    if (negative) digits[j++] = '-';
    while (k != 0) digits[j++] = reversed[--k];
    digits[j] = '\0';
  }
  constexpr std::size_t kExpansionMax = 122;
  char out[kExpansionMax + 1];
  std::size_t length = 0;
  auto put = [&](const char *s) {
    for (; *s != '\0' && length < kExpansionMax; ++s) out[length++] = *s;
  };
  for (const char *p = templ; *p != '\0' && length < kExpansionMax; ++p) {
    if (*p != '%') {
      out[length++] = *p;
      continue;
    }
    ++p;
    if (*p == '1') {
      put(file->product);
    } else if (*p == '2') {
      put(file->facility);
    } else if (*p == '3') {
      put(digits);
    } else if (*p == '\0') {
      break;
    }
  }
  // The fallback texts are 7-bit ASCII and go out unconverted.
  set_text(file, out, length);
  file->fallback_mark = kMessageFallback;
  return file->text;
}

// ---- the message table -----------------------------------------------------

void free_table(MessageFile *file) {
  mem_free(file->table);
  file->table = nullptr;
}

// The text of entry k of a block as [*begin, *end), false when its offsets
// are damaged.
bool entry_text(const unsigned char *block, std::uint16_t entries, std::uint32_t k,
                std::size_t *begin, std::size_t *end) {
  *begin = get16(block + 6 + msb::kEntrySize * k);
  *end = get16(block + 6 + msb::kEntrySize * (k + 1));
  return *begin >= msb::table_end(entries) && *end >= *begin && *end <= kBlockSize;
}

std::size_t align_up(std::size_t n, std::size_t to) {
  return (n + to - 1) / to * to;
}

// Makes the table from the slots once every message block is in memory
// (slot i holding message block i). Made only when the blocks' number ranges
// ascend without overlapping, so that each number can be in one block only
// and the table answers exactly what a walk of the slots would; otherwise,
// or without memory for it, lookups keep walking the slots.
// The first slot to probe for message number n.
std::uint32_t slot_of(const MessageTable *table, std::uint32_t n) {
  return (n * 0x9E3779B1u) >> table->slot_shift;
}

void make_table(MessageFile *file) {
  std::uint32_t count = 0;
  std::size_t text_bytes = 0;
  bool any = false;
  std::uint32_t previous_last = 0;
  for (std::uint32_t s = 0; s < file->message_block_count; ++s) {
    const std::uint16_t entries = slot_count(file, s);
    if (entries == 0) continue;  // an unusable block: no number falls into it
    if (any && slot_first(file, s) <= previous_last) return;
    any = true;
    previous_last = slot_last(file, s);
    const unsigned char *block = slot_data(file, s);
    for (std::uint32_t k = 0; k < entries; ++k) {
      std::size_t begin = 0;
      std::size_t end = 0;
      if (!entry_text(block, entries, k, &begin, &end)) continue;
      const std::size_t length = end - begin;
      text_bytes += (length > kMessageTextMax ? kMessageTextMax : length) + 1;
    }
    count += entries;
  }
  std::uint32_t slot_bits = 4;
  while ((std::size_t{1} << slot_bits) < 2 * std::size_t{count}) ++slot_bits;
  const std::size_t slot_total = std::size_t{1} << slot_bits;
  const std::size_t numbers_at = align_up(sizeof(MessageTable), alignof(std::uint32_t));
  const std::size_t positions_at = numbers_at + align_up(4 * std::size_t{count}, 4);
  const std::size_t slots_at = positions_at + 4 * std::size_t{count};
  const std::size_t texts_at = slots_at + 4 * slot_total;
  auto *raw = static_cast<unsigned char *>(mem_alloc(texts_at + text_bytes));
  if (raw == nullptr) return;
  auto *numbers = reinterpret_cast<std::uint16_t *>(raw + numbers_at);
  std::uint16_t *attributes = numbers + count;
  auto *positions = reinterpret_cast<std::uint32_t *>(raw + positions_at);
  char *texts = reinterpret_cast<char *>(raw + texts_at);
  std::uint32_t i = 0;
  std::size_t at = 0;
  for (std::uint32_t s = 0; s < file->message_block_count; ++s) {
    const std::uint16_t entries = slot_count(file, s);
    const unsigned char *block = slot_data(file, s);
    for (std::uint32_t k = 0; k < entries; ++k, ++i) {
      numbers[i] = get16(block + 2 + msb::kEntrySize * k);
      attributes[i] = get16(block + 4 + msb::kEntrySize * k);
      std::size_t begin = 0;
      std::size_t end = 0;
      if (!entry_text(block, entries, k, &begin, &end)) {
        positions[i] = kNoText;
        continue;
      }
      std::size_t length = end - begin;
      if (length > kMessageTextMax) length = kMessageTextMax;
      positions[i] = static_cast<std::uint32_t>(at);
      if (length != 0) std::memcpy(texts + at, block + begin, length);
      texts[at + length] = '\0';
      at += length + 1;
    }
  }
  auto *table = reinterpret_cast<MessageTable *>(raw);
  table->count = count;
  table->numbers = numbers;
  table->attributes = attributes;
  table->positions = positions;
  table->texts = texts;
  auto *slots = reinterpret_cast<std::uint32_t *>(raw + slots_at);
  std::memset(slots, 0, 4 * slot_total);
  table->slot_mask = static_cast<std::uint32_t>(slot_total - 1);
  table->slot_shift = 32 - slot_bits;
  for (std::uint32_t k = 0; k < count; ++k) {
    std::uint32_t at = slot_of(table, numbers[k]);
    while (slots[at] != 0) at = (at + 1) & table->slot_mask;
    slots[at] = k + 1;
  }
  table->slots = slots;
  file->table = table;
}

// The position of `n` in the table, or the table's count when it is not
// there.
std::uint32_t table_find(const MessageTable *table, std::uint32_t n) {
  for (std::uint32_t at = slot_of(table, n);; at = (at + 1) & table->slot_mask) {
    const std::uint32_t k = table->slots[at];
    if (k == 0) return table->count;
    if (table->numbers[k - 1] == n) return k - 1;
  }
}

// ---- opening --------------------------------------------------------------

// Opens `name` and takes its header; false (nothing open) when the file is
// missing, its header cannot be read, its format marker is not 1 or 2, or
// its counts cannot describe a message file.
bool open_name(MessageFile *file, const char *name) {
  if (!message_io_open(&file->file, name)) return false;
  unsigned char header[msb::kHeaderReadSize];
  std::uint64_t size = 0;
  bool ok =
      message_io_size(&file->file, &size) && message_io_read(&file->file, 0, header, sizeof header);
  std::uint32_t index_count = 0;
  std::uint32_t message_count = 0;
  if (ok) {
    const std::uint32_t marker = msb::get32(header + msb::kFormatMarkerOffset);
    index_count = msb::get32(header + msb::kIndexCountOffset);
    message_count = msb::get32(header + msb::kMessageCountOffset);
    ok = (marker == 1 || marker == 2) && index_count >= 1 && index_count <= msb::kMaxIndexBlocks &&
         message_count >= 1 && message_count <= msb::kIndexEntries * index_count &&
         message_count > msb::kIndexEntries * (index_count - 1) &&
         index_count + 2 + message_count <= msb::kMaxBlocks;
  }
  if (!ok) {
    message_io_close(&file->file);
    return false;
  }
  msb::decode_character_set(header, file->file_character_set);
  copy_name(file->name, sizeof file->name, name);
  file->index_block_count = index_count;
  file->message_block_count = message_count;
  file->file_size = size;
  return true;
}

}  // namespace

bool message_file_name(const char *directory, const char *product, const char *facility,
                       const char *language_part, char *destination) {
  NameBuilder name;
  if (directory != nullptr) {
    name.append(directory);
    name.separate();
  } else {
    char value[258];
    std::size_t n = 0;
    if (product != nullptr && (n = variable(product, value)) != 0) {
      name.append(value, n);
    } else if ((n = variable("UTILITY_MSG", value)) != 0) {
      name.append(value, n);
    } else {
      if ((n = variable("ZANTOR_HOME", value)) != 0) {
        name.append(value, n);
        name.separate();
      } else {
        name.append("\\RAVIZ\\");
      }
      if ((n = variable("ZANTOR_DBS", value)) != 0) {
        name.append(value, n);
      } else {
        name.append("DBS\\");
      }
    }
    name.separate();
  }
  const std::size_t facility_length = facility != nullptr ? std::strlen(facility) : 0;
  name.append(facility != nullptr ? facility : "", facility_length < 5 ? facility_length : 5);
  if (language_part != nullptr && std::strcmp(language_part, "<language>") == 0) {
    name.append("*");
  } else {
    const std::size_t n = language_part != nullptr ? std::strlen(language_part) : 0;
    name.append(language_part != nullptr ? language_part : "", n < 3 ? n : 3);
  }
  name.append(".MSB");
  if (name.overflow || name.length >= kNameMax) {
    destination[0] = '\0';
    return false;
  }
  std::memcpy(destination, name.text, name.length);
  destination[name.length] = '\0';
  return true;
}

std::size_t message_file_open(MessageFile *file, const char *directory, const char *product,
                              const char *facility, const LanguageSettings *settings) {
  if (message_io_is_open(&file->file)) message_io_close(&file->file);
  free_table(file);
  std::memset(file, 0, sizeof *file);
  file->message_slots = file->index_slots = file->free_slots = kNoSlot;
  copy_name(file->product, sizeof file->product, product);
  copy_name(file->facility, sizeof file->facility, facility);
  copy_name(file->client_character_set, sizeof file->client_character_set, settings->character_set);
  copy_name(file->fallback_character_set, sizeof file->fallback_character_set,
            kFallbackCharacterSet);

  char part[100];
  char name[kNameMax];
  language_abbreviation(settings, part, sizeof part);
  bool opened = message_file_name(directory, file->product, file->facility, part, name) &&
                open_name(file, name);
  if (!opened) {
    LanguageSettings defaults;
    language_settings_parse(kDefaultLanguageSettings, sizeof kDefaultLanguageSettings - 1,
                            &defaults);
    char default_part[100];
    language_abbreviation(&defaults, default_part, sizeof default_part);
    // The same name again would fail the same way.
    if (std::strcmp(default_part, part) != 0) {
      opened = message_file_name(directory, file->product, file->facility, default_part, name) &&
               open_name(file, name);
    }
  }
  if (!opened) {
    file->state = kMessageFileMissing;
    return 0;
  }
  file->state = kMessageFileOpen;
  // One slot per message block the file actually holds: a header that
  // claims more blocks than the file has does not make the caller allocate
  // for them.
  const std::uint64_t blocks_in_file = file->file_size / kBlockSize;
  const std::uint64_t before = file->index_block_count + 2;
  std::uint64_t slots = blocks_in_file > before ? blocks_in_file - before : 0;
  if (slots > file->message_block_count) slots = file->message_block_count;
  return static_cast<std::size_t>(slots) * kMessageSlotSize + kMessageBufferControl;
}

void message_buffer_attach(MessageFile *file, void *buffer, std::size_t size) {
  free_table(file);
  file->message_slots = file->index_slots = file->free_slots = kNoSlot;
  file->slot_count = 0;
  file->buffer = nullptr;
  if (buffer == nullptr || size < kMessageBufferControl) return;  // unusable
  file->buffer = static_cast<unsigned char *>(buffer);
  std::memset(file->buffer, 0, kMessageBufferControl);
  std::size_t slots = (size - kMessageBufferControl) / kMessageSlotSize;
  if (slots > msb::kMaxBlocks) slots = msb::kMaxBlocks;
  file->slot_count = static_cast<std::uint32_t>(slots);
  for (std::uint32_t i = file->slot_count; i-- > 0;) push_front(file, &file->free_slots, i);
  if (file->state != kMessageFileOpen) return;

  std::uint32_t read = 0;
  for (; read < file->message_block_count; ++read) {
    const std::uint32_t slot = pop_front(file, &file->free_slots);
    if (slot == kNoSlot) break;
    const std::uint32_t block_number = msb::message_block_number(file->index_block_count, read);
    if (!read_block(file, block_number, slot_data(file, slot))) {
      push_front(file, &file->free_slots, slot);
      break;
    }
    record_message_slot(file, slot, block_number);
    push_front(file, &file->message_slots, slot);
  }
  if (read == file->message_block_count) {
    message_io_close(&file->file);
    file->state = kMessageFileInMemory;
    make_table(file);
  }
}

const char *message_text(MessageFile *file, std::int32_t number) {
  file->fallback_mark = 0;
  // The table exists only in state 3.
  if (const MessageTable *table = file->table;
      table != nullptr && static_cast<std::uint32_t>(number) <= 0xFFFF) {
    const std::uint32_t k = table_find(table, static_cast<std::uint32_t>(number));
    if (k == table->count || table->positions[k] == kNoText) return fallback(file, number);
    file->attribute = table->attributes[k];
    return table->texts + table->positions[k];
  }
  if (file->state != kMessageFileOpen && file->state != kMessageFileInMemory) {
    return fallback(file, number);
  }
  if (number < 0 || number > 0xFFFF) return fallback(file, number);
  const auto n = static_cast<std::uint32_t>(number);

  const unsigned char *block = nullptr;
  std::uint16_t entries = 0;
  if (file->buffer != nullptr) {
    const std::uint32_t slot = find_and_raise(file, &file->message_slots, [&](std::uint32_t s) {
      return slot_count(file, s) != 0 && slot_first(file, s) <= n && n <= slot_last(file, s);
    });
    if (slot != kNoSlot) {
      block = slot_data(file, slot);
      entries = slot_count(file, slot);
    }
  }
  if (block == nullptr && file->state == kMessageFileOpen)
    block = load_on_demand(file, n, &entries);
  if (block == nullptr || entries == 0) return fallback(file, number);

  const std::uint32_t k = lower_bound(
      entries, n, [&](std::uint32_t i) { return get16(block + 2 + msb::kEntrySize * i); });
  if (k == entries || get16(block + 2 + msb::kEntrySize * k) != n) return fallback(file, number);
  std::size_t begin = 0;
  std::size_t end = 0;
  if (!entry_text(block, entries, k, &begin, &end)) return fallback(file, number);
  file->attribute = get16(block + 4 + msb::kEntrySize * k);
  set_text(file, reinterpret_cast<const char *>(block + begin), end - begin);
  return file->text;
}

void message_file_close(MessageFile *file) {
  if (message_io_is_open(&file->file)) message_io_close(&file->file);
  free_table(file);
  std::memset(file, 0, sizeof *file);
  file->message_slots = file->index_slots = file->free_slots = kNoSlot;
}

}  // namespace dadoz
