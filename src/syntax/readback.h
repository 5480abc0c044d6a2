// Checks shared by the writers of products, registry entries and maps:
// whether a value is written in a form the lexer reads back as the same
// value.
#pragma once

#include <cstddef>

namespace dadoz {

struct Context;
struct String;

// True for one of the words the lexer takes as keywords (if, else, while,
// mark, true, false; any letter case).
bool is_keyword_text(const char *text) noexcept;

// True when the atom is written as a name that reads back as itself: a
// letter or "_", then letters, digits and "_", at most 2048 characters, not
// a keyword.
bool name_reads_back(Context *context, const String *atom) noexcept;

// True when a text, written between double quotes as `written_length`
// characters, reads back as itself: present, no double quote, no carriage
// return before a line feed (files are read in text mode), at most 2048
// characters.
bool text_reads_back(const char *text, std::size_t written_length) noexcept;

// text_reads_back for a string written as it is held; false for none.
bool string_reads_back(Context *context, const String *string) noexcept;

}  // namespace dadoz
