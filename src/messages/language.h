// Language settings: the language, territory and character set in which
// messages are read, from a text of the form language_territory.charset.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dadoz {

// The settings a message file is chosen and read by. Territory and character
// set are kept by name (upper case); texts are handed out unconverted, so the
// only thing asked of a character set is whether it equals another.
struct LanguageSettings {
  std::uint16_t language;  // index into the language table, from 1
  char territory[32];
  char character_set[32];
};

// The settings used when none are given.
inline constexpr char kDefaultLanguageSettings[] = "AMERICAN_AMERICA.WE8ISO8859P1";

// The number of rows of the language table; rows are indexed from 1.
inline constexpr std::uint16_t kLanguageCount = 41;

// The name and the file-name abbreviation of row `index` (1 to
// kLanguageCount); null for any other index.
const char *language_name(std::uint16_t index);
const char *language_file_abbreviation(std::uint16_t index);

// The row whose name equals `name` (whole, without regard to ASCII letter
// case), or 0 when there is none.
std::uint16_t language_find(const char *name, std::size_t length);

// Fills `settings` from `text` (`length` characters, need not be
// terminated): the language part up to the first "_" or ".", the territory
// after the first "_" up to the next ".", the character set after the first
// "."; blanks around each part are dropped. An unknown or empty language
// gives AMERICAN; an absent or overlong territory or character set gives the
// default's. Returns 0.
std::int32_t language_settings_parse(const char *text, std::size_t length,
                                     LanguageSettings *settings);

// Fills `settings` from the configuration variable "NLS_LANG" (the defaults
// when it is unset or empty). The companions "NLS_CURRENCY",
// "NLS_ISO_CURRENCY", "NLS_DATE_FORMAT", "NLS_DATE_LANGUAGE",
// "NLS_NUMERIC_CHARACTERS" and "NLS_SORT" are looked up as well; they change
// nothing a message reader uses. Returns 0, or 29 when the settings cannot be
// made.
std::int32_t language_settings_from_environment(LanguageSettings *settings);

// Copies the file-name abbreviation of the settings' language ("US" for
// AMERICAN) into `destination` (`size` bytes, at most 99 characters used)
// and terminates it. Returns its length.
std::size_t language_abbreviation(const LanguageSettings *settings, char *destination,
                                  std::size_t size);

}  // namespace dadoz
