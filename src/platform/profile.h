// Section-and-key ("profile" or initialisation) files.
//
// A profile file is a text of lines, read as the Windows call reads them. A
// line whose first non-blank character is "[" and which holds a "]" opens the
// section named by the text between the "[" and the last "]", blanks around
// it dropped; the rest of the line is ignored. Any other line that is not
// blank belongs to the section opened last: up to its first "=" it is a key
// name, after it the value, both with the blanks around them dropped; a line
// without "=" is a key name without a value. Sections and keys are matched
// without regard to ASCII letter case; when a section or a key occurs twice,
// the first occurrence is the one read.
//
// Documented answers for unusual input (each as the Windows call gives it):
// - lines end at LF, CR LF or a lone CR; a UTF-8 byte-order mark is skipped;
// - a ";" line is no comment to the reader: it is a key whose name starts
//   with ";" ("; a=b" is the key "; a"), found when asked for by that name
//   but never listed among the section's keys;
// - "#" is an ordinary character (a "#x=1" line is the key "#x");
// - lines before the first section belong to a section without a name: the
//   section "" reaches them, the list of sections leaves it out, and a later
//   "[]" line opens a section that is never reached;
// - "=value" is a key without a name, read by the key ""; one directly after
//   another such key is dropped; a list of keys shows it as an empty name,
//   and a list that starts with it reads as empty;
// - a NUL byte ends its line's text: the rest of that line is ignored (the
//   Windows call may take a file holding NUL bytes for UTF-16 text);
// - a "[name" line without "]" is an ordinary key line of the current section;
// - a key without a value (no "=") reads as missing (the default) and is
//   not listed among the section's keys;
// - lines may be of any length;
// - a file that does not exist, cannot be read or is a directory reads as a
//   file without sections.
//
// Paths are given in Windows form and made native for the system call. A file
// is parsed once; the parse is reused for as long as the file's fingerprint
// (modification time at full precision, size and identity) is unchanged, and
// the contents are compared as well while the modification time is too recent
// to be trusted.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dadoz {

// Reads like the Windows private-profile call GetPrivateProfileStringA:
// - `section` and `key` given: the key's value, a matching pair of surrounding
//   quotes (" or ') removed, else `default_value` (null means "") with its
//   trailing spaces dropped; copied into `buffer` of `size` characters and
//   terminated; the result is the number of characters copied (size - 1 when
//   the value was cut);
// - `key` null: the names of the section's keys, each terminated by a zero,
//   with one more zero at the end, in file order with repeated names (the
//   default when the section has no keys);
// - `section` null: the names of the file's sections in the same form.
// A list that does not fit is cut, ends in two zeros and gives size - 2 (the
// documented form; Wine's call leaves the second zero out).
// A size of 0 gives 0 and writes nothing. Never throws; when memory runs out
// the file reads as empty.
std::uint32_t profile_string(const char *section, const char *key, const char *default_value,
                             char *buffer, std::uint32_t size, const char *file) noexcept;

// One parsed profile file, shared between readers; stays valid while held
// even when the file changes.
//
// The parse keeps one copy of the file's text; its sections and key lines
// are places in that text (offsets and lengths), held in two arrays in file
// order, and the first section of each name and the first key of each name
// in a long section are found through open tables of entry numbers. Texts
// of 4294967295 bytes (4 GiB less one) or more cannot be held (their parse
// throws std::bad_alloc).
class Profile {
 public:
  // A key line: where its key and its value stand in the text, blanks
  // around them dropped.
  struct Entry {
    std::uint32_t key_at;
    std::uint32_t key_size;
    std::uint32_t value_at;  // kNoValue for a line without "="
    std::uint32_t value_size;
  };
  struct Section {
    std::uint32_t name_at;
    std::uint32_t name_size;
    std::uint32_t first;  // its entries, in file order, duplicates kept
    std::uint32_t count;
    // Whether no section before it has the same name.
    bool first_of_name;
  };
  static constexpr std::uint32_t kNoValue = UINT32_MAX;
  // A section of more entries than this has its keys in the key table; a
  // shorter one is walked.
  static constexpr std::size_t kWalkedEntries = 8;

  static Profile parse(std::string_view text);
  // The same, keeping `text` itself instead of a copy.
  static Profile parse(std::string &&text);

  // The first section of that name (blanks around it dropped, letter case
  // ignored), or null.
  const Section *find(std::string_view section) const;
  // The value of the first such key in the first such section (quotes
  // removed), absent when the section, the key or its value is missing.
  std::optional<std::string> value(std::string_view section, std::string_view key) const;
  // The names of the keys that have a value ("=") in the first section of
  // that name, in file order, repeated names included (as the Windows call
  // lists them); empty when the section is missing.
  std::vector<std::string> keys(std::string_view section) const;
  // The section names in file order, repeated names included.
  std::vector<std::string> sections() const;

  // The sections in file order; the first is the one without a name that
  // holds the lines before any "[" line.
  const std::vector<Section> &all() const { return sections_; }
  std::string_view name(const Section &section) const {
    return std::string_view(text_.data() + section.name_at, section.name_size);
  }
  // The first entry of `section` whose key is `key` (blanks around it
  // dropped, letter case ignored), or null.
  const Entry *entry(const Section &section, std::string_view key) const;
  std::string_view key(const Entry &entry) const {
    return std::string_view(text_.data() + entry.key_at, entry.key_size);
  }
  // The value as it stands in the file, quotes kept; empty for none.
  std::string_view raw_value(const Entry &entry) const {
    if (entry.value_at == kNoValue) return std::string_view();
    return std::string_view(text_.data() + entry.value_at, entry.value_size);
  }

 private:
  struct Slot {
    std::uint32_t number;  // the entry or section number + 1; 0 for a free slot
    std::uint32_t hash;
  };
  void index();

  std::string text_;
  std::vector<Entry> entries_;
  std::vector<Section> sections_;
  std::vector<Slot> section_slots_;  // the first section of each name
  std::vector<Slot> key_slots_;      // the first entry of each key, by section
};

// The current parse of `file` (Windows-form path); a file that cannot be read
// gives an empty profile. With `read`, tells whether the file was read:
// false when it is missing or reading it failed, and the profile is then
// empty. May throw std::bad_alloc.
std::shared_ptr<const Profile> profile_load(const char *file, bool *read = nullptr);

// Whole values, never cut, for the library's own readers; a null section or
// key reads as missing, and the lists leave out keys without a name. May
// throw std::bad_alloc.
std::optional<std::string> profile_value(const char *file, const char *section, const char *key);
std::vector<std::string> profile_keys(const char *file, const char *section);
std::vector<std::string> profile_sections(const char *file);

// Forgets every kept parse.
void profile_cache_clear() noexcept;

// The user's profile file (section "Zantor" holds the installer's settings).
// On Windows these read the user profile through the system. Elsewhere the
// profile is the file named by the environment variable DADOZ_PROFILE, else
// $XDG_CONFIG_HOME/dadoz/profile.ini, else $HOME/.config/dadoz/profile.ini.
// user_profile_string reads like GetProfileStringA (see profile_string).
std::uint32_t user_profile_string(const char *section, const char *key, const char *default_value,
                                  char *buffer, std::uint32_t size) noexcept;
std::optional<std::string> user_profile_value(const char *section, const char *key);
// The native path of the user's profile file ("" when none can be named:
// no DADOZ_PROFILE, XDG_CONFIG_HOME or HOME). Not used on Windows.
std::string user_profile_path();

}  // namespace dadoz
