// Checks shared by the product and registry writers: whether a value is
// written in a form that reads back as the same value.
#pragma once

#include <cstddef>

namespace dadoz {

struct Context;
struct String;

// The longest string, name or quoted symbol the lexer reads.
inline constexpr std::size_t kRecordTokenTextMax = 2048;

// True for one of the words the lexer takes as keywords (if, else, while,
// mark, true, false; any letter case).
bool record_is_keyword(const char *text) noexcept;

// True when the atom is written as a name that reads back as itself: a
// letter or "_", then letters, digits and "_", at most 2048 characters, not
// a keyword.
bool record_identifier_writable(Context *context, const String *atom) noexcept;

// True when a text, written between double quotes as `written_length`
// characters, reads back as itself: present, no double quote, no carriage
// return before a line feed (files are read in text mode), at most 2048
// characters.
bool record_text_writable(const char *text, std::size_t written_length) noexcept;

// record_text_writable for a string written as it is held.
bool record_string_writable(Context *context, const String *string) noexcept;

}  // namespace dadoz
