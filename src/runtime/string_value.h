// Strings and atoms.
//
// A string (tag "string") is a cell holding one text in a block of its own.
// An atom is a string interned in a symbol table (see namespace.h): every use
// of the same name, compared without regard to ASCII letter case, is the same
// cell, whose text is the text first interned. Atoms belong to their table.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "runtime/cell.h"
#include "runtime/word_bytes.h"

namespace dadoz {

struct String {
  char *text;  // zero-terminated, held in the string's own block after it
  // An atom's text_fold_hash and length, set when it is interned (an atom's
  // text never changes), so that the indexes of its records need not find
  // them again and a name is told apart from it by its length first; 0 for
  // any other string.
  std::uint32_t hash;
  std::uint32_t length;
};

// The longest text a string holds (its length is a 16-bit count).
inline constexpr std::uint32_t kStringMaxLength = 65534;

// A new string holding a copy of `text` (null is taken as ""), with the value
// type String in its header. Null when memory runs out (nothing is left
// allocated) or when the text is longer than kStringMaxLength.
String *string_new(Context *context, const char *text) noexcept;

// The same for the first `length` characters at `text` (which need not be
// terminated there).
inline String *string_new_length(Context *context, const char *text, std::size_t length) noexcept;

// A new string with the same text; null for no string or no memory.
String *string_copy(Context *context, const String *string) noexcept;

// Its text; null for no string.
const char *string_text(Context *context, const String *string) noexcept;

// Length of its text; 0 for no string.
std::uint16_t string_length(Context *context, const String *string) noexcept;

// True when the string's text equals the `length` characters at `text`
// (none of them zero) without regard to case.
bool string_text_equals(const String *string, const char *text, std::size_t length) noexcept;

// string_text_equals for an atom, told apart first by the length it holds;
// a text of eight or more bytes is then compared a word at a time, its last
// word ending at its end, a shorter one as one word.
inline bool atom_text_equals(const String *atom, const char *text, std::size_t length) noexcept;

// True for the same cell; false if either is null; otherwise the texts
// compared without regard to case.
bool string_equal(Context *context, const String *a, const String *b) noexcept;

// True when a's text sorts strictly after b's (case folded); false for the
// same cell or when either is null.
bool string_after(Context *context, const String *a, const String *b) noexcept;

// Releases the text block and the cell. Null does nothing.
void string_release(Context *context, String *string) noexcept;

// Adapters taking Value, for the tables and lists (the key is a String *).
std::uint32_t string_hash_value(const void *string) noexcept;  // text_fold_hash of its text
bool string_equal_value(Context *context, Value a, Value b) noexcept;
void string_release_value(Context *context, Value string) noexcept;

inline String *string_new_length(Context *context, const char *text, std::size_t length) noexcept {
  if (context == nullptr) return nullptr;
  if (length > kStringMaxLength) return nullptr;
  // One block: the cell prefix, the string, then its text, so making and
  // releasing a string costs one allocation. The text starts eight bytes
  // aligned and the block's size is rounded up to eight, so a read of the
  // text by aligned words up to the one holding its zero stays inside the
  // block (string_text_equals relies on this).
  unsigned char *block = cell_block_alloc(kCellPrefixSize + sizeof(String) + length + 1, false);
  if (block == nullptr) return nullptr;
  auto *string = reinterpret_cast<String *>(block + kCellPrefixSize);
  char *copy = reinterpret_cast<char *>(string + 1);
  copy_bytes(copy, text, length);
  copy[length] = '\0';
  string->text = copy;
  string->hash = 0;
  string->length = 0;
  cell_header(string) = static_cast<std::uint32_t>(ValueType::String);
  return string;
}

inline bool atom_text_equals(const String *atom, const char *text, std::size_t length) noexcept {
  if (atom->length != length) return false;
  if constexpr (std::endian::native == std::endian::little) {
    if (length >= 8) {
      const char *own = atom->text;
      for (std::size_t i = 0; length - i > 8; i += 8) {
        if (!words_equal_nocase(load_word(own + i), load_word(text + i))) return false;
      }
      return words_equal_nocase(load_word(own + length - 8), load_word(text + length - 8));
    }
    if (length == 0) return true;
    // The atom's first word lies inside its block (see string_new_length).
    const std::uint64_t mask = ~std::uint64_t{0} >> (8 * (8 - length));
    return words_equal_nocase(load_word(atom->text) & mask, load_last_bytes(text, length, length));
  }
  return string_text_equals(atom, text, length);
}

}  // namespace dadoz
