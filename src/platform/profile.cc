// Parsing and reading profile files; shared by both backends.
#include "platform/profile.h"

#include <cstring>

#include "platform/profile_format.h"
#include "platform/profile_text.h"

namespace dadoz {
namespace {

std::string unquote(const std::string &value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

// Copies `text` into `buffer` of `size`, cut to size - 1, terminated.
std::uint32_t copy_cut(std::string_view text, char *buffer, std::uint32_t size) {
  if (size == 0) return 0;
  std::size_t n = text.size() < size ? text.size() : size - 1;
  if (n > 0) std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<std::uint32_t>(n);
}

// Copies names as a list of zero-terminated texts ended by one more zero.
std::uint32_t copy_list(const std::vector<std::string> &names, char *buffer, std::uint32_t size) {
  if (size == 0) return 0;
  if (size == 1) {
    buffer[0] = '\0';
    return 0;
  }
  std::size_t used = 0;
  for (const std::string &name : names) {
    if (used + name.size() + 1 >= size) {
      // Cut: fill up to size - 2 and end with two zeros (when the names
      // so far already fill size - 1, the last one's zero is the first).
      if (used + 1 < size) std::memcpy(buffer + used, name.data(), size - 2 - used);
      buffer[size - 2] = '\0';
      buffer[size - 1] = '\0';
      return size - 2;
    }
    std::memcpy(buffer + used, name.data(), name.size());
    used += name.size();
    buffer[used++] = '\0';
  }
  buffer[used] = '\0';
  return static_cast<std::uint32_t>(used == 0 ? 0 : used);
}

std::string_view without_trailing_spaces(const char *text) {
  std::string_view s = text == nullptr ? std::string_view() : std::string_view(text);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

}  // namespace

Profile Profile::parse(std::string_view text) {
  Profile profile;
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  // Lines before the first section belong to a section without a name,
  // which is never listed and which "[]" does not reach either.
  profile.sections_.push_back(Section{});
  profile.first_.emplace("", 0);
  Section *current = &profile.sections_.front();
  std::size_t pos = 0;
  // The entries of the current section gather here and move to it, in one
  // block of the right size, when the section ends; a section too long to
  // walk gets its index then.
  std::vector<Entry> pending;
  auto close = [&pending](Section *section) {
    section->entries.reserve(pending.size());
    for (Entry &entry : pending) section->entries.push_back(std::move(entry));
    pending.clear();
    if (section->entries.size() <= kWalkedEntries) return;
    section->first.reserve(section->entries.size());
    for (std::size_t i = 0; i < section->entries.size(); ++i) {
      section->first.emplace(ascii_lower(section->entries[i].key), i);
    }
  };
  const char *const data = text.data();
  while (pos < text.size()) {
    std::size_t end = pos;
    while (end < text.size() && data[end] != '\r' && data[end] != '\n') ++end;
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (end < text.size() && text[end] == '\r' && pos < text.size() && text[pos] == '\n') ++pos;

    std::size_t nul = line.find('\0');
    if (nul != std::string_view::npos) line = line.substr(0, nul);
    line = profile_trim(line);
    // A ";" line is read like any other: a key whose name starts with ";",
    // which can be asked for but is never listed.
    if (line.empty()) continue;
    if (line.front() == '[') {
      std::size_t close_at = line.rfind(']');
      if (close_at != std::string_view::npos) {
        close(current);
        profile.sections_.push_back(
            Section{std::string(profile_trim(line.substr(1, close_at - 1))), {}, {}});
        current = &profile.sections_.back();
        current->first_of_name =
            profile.first_.emplace(ascii_lower(current->name), profile.sections_.size() - 1).second;
        continue;
      }
    }
    std::size_t eq = line.find('=');
    Entry entry;
    if (eq == std::string_view::npos) {
      entry.key = std::string(line);
    } else {
      entry.key = std::string(profile_trim(line.substr(0, eq)));
      entry.value = std::string(profile_trim(line.substr(eq + 1)));
    }
    // A key without a name ("=value") is a key like others, but one right
    // after another such key is dropped.
    if (entry.key.empty() && !pending.empty() && pending.back().key.empty()) continue;
    pending.push_back(std::move(entry));
  }
  close(current);
  return profile;
}

const Profile::Entry *Profile::Section::entry(std::string_view key) const {
  key = profile_trim(key);
  if (entries.size() <= kWalkedEntries) {
    for (const Entry &e : entries) {
      if (e.key.size() != key.size()) continue;
      std::size_t i = 0;
      while (i < key.size() && ascii_fold(e.key[i]) == ascii_fold(key[i])) ++i;
      if (i == key.size()) return &e;
    }
    return nullptr;
  }
  auto it = first.find(ascii_lower(key));
  return it == first.end() ? nullptr : &entries[it->second];
}

const Profile::Section *Profile::find(std::string_view section) const {
  auto it = first_.find(ascii_lower(profile_trim(section)));
  return it == first_.end() ? nullptr : &sections_[it->second];
}

std::optional<std::string> Profile::value(std::string_view section, std::string_view key) const {
  const Section *s = find(section);
  if (s == nullptr) return std::nullopt;
  const Entry *e = s->entry(key);
  if (e == nullptr || !e->value) return std::nullopt;
  return unquote(*e->value);
}

std::vector<std::string> Profile::keys(std::string_view section) const {
  std::vector<std::string> names;
  const Section *s = find(section);
  if (s == nullptr) return names;
  for (const Entry &e : s->entries)
    if (e.value && (e.key.empty() || e.key.front() != ';')) names.push_back(e.key);
  // A list that starts with a key without a name reads as an empty list
  // (it starts with the two zeros that end a list).
  if (!names.empty() && names.front().empty()) names.clear();
  return names;
}

std::vector<std::string> Profile::sections() const {
  std::vector<std::string> names;
  for (const Section &s : sections_)
    if (!s.name.empty()) names.push_back(s.name);
  return names;
}

std::uint32_t profile_string_in(const Profile &profile, const char *section, const char *key,
                                const char *default_value, char *buffer, std::uint32_t size) {
  if (buffer == nullptr || size == 0) return 0;
  if (section == nullptr) return copy_list(profile.sections(), buffer, size);
  if (key == nullptr) {
    std::vector<std::string> names = profile.keys(section);
    if (!names.empty()) return copy_list(names, buffer, size);
  } else if (std::optional<std::string> value = profile.value(section, key)) {
    return copy_cut(*value, buffer, size);
  }
  return copy_cut(without_trailing_spaces(default_value), buffer, size);
}

}  // namespace dadoz
