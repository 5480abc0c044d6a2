/*
 * Turns a language_territory.charset text into LanguageSettings and a language into its file-name
 * abbreviation. language_settings_from_environment reads the text with lookup and passes it to
 * language_settings_parse, which cuts it into trimmed parts, resolves the language with
 * language_find and keeps the other two through store_name. What links these functions to
 * language_abbreviation is the row number counted from 1, where 0 means no row. A missing or
 * unusable part is replaced by a default and is not reported as an error.
 */
#include "messages/language.h"

#include <cstring>

#include "platform/config_variable.h"

namespace dadoz {
namespace {

// A name belongs to one row, an abbreviation need not: AMERICAN and ENGLISH share US, GERMAN and
// GERMAN DIN share D, SPANISH and CATALAN share E. Going back from an abbreviation to a name is
// therefore ambiguous.
struct LanguageRow {
  const char *name;
  const char *abbreviation;
};

// Indexed from 1: row i of the table is kLanguages[i - 1].
constexpr LanguageRow kLanguages[kLanguageCount] = {
    {"AMERICAN", "US"},
    {"GERMAN", "D"},
    {"FRENCH", "F"},
    {"CANADIAN FRENCH", "FRC"},
    {"SPANISH", "E"},
    {"ITALIAN", "I"},
    {"DUTCH", "NL"},
    {"SWEDISH", "S"},
    {"NORWEGIAN", "N"},
    {"DANISH", "DK"},
    {"FINNISH", "SF"},
    {"ICELANDIC", "IS"},
    {"GREEK", "EL"},
    {"PORTUGUESE", "PT"},
    {"TURKISH", "TR"},
    {"BRAZILIAN PORTUGUESE", "PTB"},
    {"MEXICAN SPANISH", "ESM"},
    {"RUSSIAN", "RU"},
    {"POLISH", "PL"},
    {"HUNGARIAN", "HU"},
    {"CZECH", "CS"},
    {"LITHUANIAN", "LT"},
    {"SLOVAK", "SK"},
    {"CATALAN", "E"},
    {"BULGARIAN", "BG"},
    {"ROMANIAN", "RO"},
    {"SLOVENIAN", "SL"},
    {"HEBREW", "IW"},
    {"EGYPTIAN", "EG"},
    {"CROATIAN", "HR"},
    {"UKRAINIAN", "UK"},
    {"ESTONIAN", "ET"},
    {"GERMAN DIN", "D"},
    {"LATIN AMERICAN SPANISH", "ESA"},
    {"ARABIC", "AR"},
    {"THAI", "TH"},
    {"ENGLISH", "US"},
    {"JAPANESE", "JA"},
    {"KOREAN", "KO"},
    {"SIMPLIFIED CHINESE", "ZHS"},
    {"TRADITIONAL CHINESE", "ZHT"},
};

// Both defaults must be written in upper case, because store_name copies a fallback without
// converting it.
constexpr char kDefaultTerritory[] = "AMERICA";
constexpr char kDefaultCharacterSet[] = "WE8ISO8859P1";

// Handles ASCII letters only and does not depend on the locale, unlike tolower.
char fold(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

char upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

// A part of the settings text: [begin, end) without the blanks around it.
struct Part {
  // Null when the separator ahead of the part was absent; store_name treats that like an empty
  // part.
  const char *begin = nullptr;
  std::size_t length = 0;
};

// A range of blanks only shrinks to length 0.
Part trimmed(const char *begin, const char *end) {
  while (begin < end && is_blank(*begin)) ++begin;
  while (end > begin && is_blank(end[-1])) --end;
  return Part{begin, static_cast<std::size_t>(end - begin)};
}

// Stores `part` upper-cased when it is present and fits, else `fallback`.
template <std::size_t N>
void store_name(char (&destination)[N], const Part &part, const char *fallback) {
  // One byte is kept for the terminator: with N = 32, 31 characters fit, while 32 give the whole
  // fallback instead of a shortened name.
  if (part.begin == nullptr || part.length == 0 || part.length >= N) {
    std::strncpy(destination, fallback, N - 1);
    // strncpy adds no terminator when the fallback has N - 1 characters or more.
    destination[N - 1] = '\0';
    return;
  }
  for (std::size_t i = 0; i < part.length; ++i) destination[i] = upper(part.begin[i]);
  destination[part.length] = '\0';
}

// Looks `name` up into `destination` (`size` bytes); returns its length, 0
// when it is unset or cannot be had.
std::size_t lookup(const char *name, char *destination, std::size_t size) {
  // One byte is held back from the call, because the terminator is written here at destination[n].
  const std::int32_t n =
      config_variable_get(nullptr, name, static_cast<std::uint16_t>(std::strlen(name)), destination,
                          static_cast<std::uint16_t>(size - 1), 0);
  if (n <= 0) {
    destination[0] = '\0';
    return 0;
  }
  destination[n] = '\0';
  return static_cast<std::size_t>(n);
}

}  // namespace

const char *language_name(std::uint16_t index) {
  return (index >= 1 && index <= kLanguageCount) ? kLanguages[index - 1].name : nullptr;
}

const char *language_file_abbreviation(std::uint16_t index) {
  return (index >= 1 && index <= kLanguageCount) ? kLanguages[index - 1].abbreviation : nullptr;
}

std::uint16_t language_find(const char *name, std::size_t length) {
  if (name == nullptr || length == 0) return 0;
  for (std::uint16_t i = 0; i < kLanguageCount; ++i) {
    const char *row = kLanguages[i].name;
    // Equal lengths make this a match of the whole name, so GERMAN does not find GERMAN DIN, and
    // keep row[k] inside the row's text.
    if (std::strlen(row) != length) continue;
    std::size_t k = 0;
    while (k < length && fold(row[k]) == fold(name[k])) ++k;
    if (k == length) return static_cast<std::uint16_t>(i + 1);
  }
  return 0;
}

std::int32_t language_settings_parse(const char *text, std::size_t length,
                                     LanguageSettings *settings) {
  // The searches and pointer arithmetic below need a real pointer even when there is nothing to
  // read.
  static const char kEmpty[] = "";
  if (text == nullptr || length == 0) {
    text = kEmpty;
    length = 0;
  }
  const char *end = text + length;
  const char *underscore = static_cast<const char *>(std::memchr(text, '_', length));
  const char *dot = static_cast<const char *>(std::memchr(text, '.', length));
  const char *language_end = end;
  // The language ends at whichever separator comes first. FRENCH.X_Y gives the language FRENCH,
  // the character set X_Y and, since the territory is still cut after the first underscore, the
  // territory Y.
  if (underscore != nullptr) language_end = underscore;
  if (dot != nullptr && dot < language_end) language_end = dot;
  const Part language = trimmed(text, language_end);
  Part territory;
  if (underscore != nullptr) {
    // Searched again from the underscore, because the first dot may lie ahead of it.
    const char *territory_end = static_cast<const char *>(
        std::memchr(underscore + 1, '.', static_cast<std::size_t>(end - underscore - 1)));
    territory = trimmed(underscore + 1, territory_end != nullptr ? territory_end : end);
  }
  Part character_set;
  if (dot != nullptr) character_set = trimmed(dot + 1, end);

  const std::uint16_t index = language_find(language.begin, language.length);
  settings->language = index != 0 ? index : 1;
  store_name(settings->territory, territory, kDefaultTerritory);
  store_name(settings->character_set, character_set, kDefaultCharacterSet);
  return 0;
}

std::int32_t language_settings_from_environment(LanguageSettings *settings) {
  // Each variable is read once into a buffer of 255 characters. Only
  // "NLS_LANG" decides anything the message reader uses.
  static const char *const kCompanions[] = {
      "NLS_CURRENCY",      "NLS_ISO_CURRENCY",       "NLS_DATE_FORMAT",
      "NLS_DATE_LANGUAGE", "NLS_NUMERIC_CHARACTERS", "NLS_SORT",
  };
  char value[256];
  for (const char *name : kCompanions) lookup(name, value, sizeof value);
  // Read last, since all lookups share one buffer and the parser needs this value in it.
  const std::size_t length = lookup("NLS_LANG", value, sizeof value);
  return language_settings_parse(value, length, settings);
}

std::size_t language_abbreviation(const LanguageSettings *settings, char *destination,
                                  std::size_t size) {
  if (destination == nullptr || size == 0) return 0;
  const char *abbreviation = language_file_abbreviation(settings->language);
  // Covers a row number outside the table, such as 0.
  if (abbreviation == nullptr) abbreviation = kLanguages[0].abbreviation;
  std::size_t length = std::strlen(abbreviation);
  if (length > 99) length = 99;
  // A small buffer cuts the text: size 3 turns FRC into FR, and the returned length is then 2.
  if (length > size - 1) length = size - 1;
  std::memcpy(destination, abbreviation, length);
  destination[length] = '\0';
  return length;
}

}  // namespace dadoz
