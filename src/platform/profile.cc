// Parsing and reading profile files; shared by both backends.
#include "platform/profile.h"

#include <cstring>
#include <new>
#include <utility>

#include "platform/profile_format.h"
#include "platform/profile_text.h"

namespace dadoz {
namespace {

std::string unquote(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  return std::string(value);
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

std::uint64_t fold_hash(std::string_view text, std::uint64_t seed) {
  // FNV-1a over the folded bytes, then mixed so that every bit of the
  // result depends on every byte.
  std::uint64_t h = 0xcbf29ce484222325ull ^ seed;
  for (char c : text) {
    h ^= static_cast<unsigned char>(ascii_fold(c));
    h *= 0x100000001b3ull;
  }
  h ^= h >> 30;
  h *= 0xbf58476d1ce4e5b9ull;
  h ^= h >> 27;
  h *= 0x94d049bb133111ebull;
  h ^= h >> 31;
  return h;
}

std::uint32_t section_hash(std::string_view name) {
  return static_cast<std::uint32_t>(fold_hash(name, 0));
}

// Keys are hashed together with the number of their section, so that one
// table serves every long section.
std::uint32_t key_hash(std::size_t section, std::string_view key) {
  return static_cast<std::uint32_t>(fold_hash(key, (section + 1) * 0x9e3779b97f4a7c15ull));
}

bool same_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_fold(a[i]) != ascii_fold(b[i])) return false;
  }
  return true;
}

// A table of 2^k slots for `count` numbers, at most half full.
std::size_t table_size(std::size_t count) {
  std::size_t size = 8;
  while (size < count * 2) size *= 2;
  return size;
}

// Reads the lines of `text` from `pos` on, calling sink.section(at, size)
// for each section line (the name's place) and sink.entry(entry) for each
// key line that is kept.
// How often `c` occurs in `text` from `pos` on.
std::size_t occurrences(std::string_view text, std::size_t pos, char c) {
  std::size_t n = 0;
  const char *p = text.data() + pos;
  const char *const end = text.data() + text.size();
  while (p != end) {
    const void *hit = std::memchr(p, c, static_cast<std::size_t>(end - p));
    if (hit == nullptr) break;
    ++n;
    p = static_cast<const char *>(hit) + 1;
  }
  return n;
}

template <class Sink>
void profile_scan(std::string_view text, std::size_t pos, Sink &sink) {
  const char *const data = text.data();
  const std::size_t size = text.size();
  // Most files hold no carriage return and no NUL: their lines are then
  // found with one search for the line feed, and no line is searched for
  // a NUL.
  const bool any_cr = std::memchr(data + pos, '\r', size - pos) != nullptr;
  const bool any_nul = std::memchr(data + pos, '\0', size - pos) != nullptr;
  // Whether the last key line kept in the current section has no name.
  bool after_unnamed = false;
  while (pos < size) {
    const void *lf = std::memchr(data + pos, '\n', size - pos);
    std::size_t end =
        lf == nullptr ? size : static_cast<std::size_t>(static_cast<const char *>(lf) - data);
    if (any_cr) {
      // A carriage return ends a line too (a CR LF pair is one line end).
      if (const void *cr = std::memchr(data + pos, '\r', end - pos)) {
        end = static_cast<std::size_t>(static_cast<const char *>(cr) - data);
      }
    }
    std::size_t b = pos;
    std::size_t e = end;
    pos = end + 1;
    if (end < size && data[end] == '\r' && pos < size && data[pos] == '\n') ++pos;

    if (const void *nul = any_nul ? std::memchr(data + b, '\0', e - b) : nullptr) {
      e = static_cast<std::size_t>(static_cast<const char *>(nul) - data);
    }
    while (b < e && profile_blank(data[b])) ++b;
    while (e > b && profile_blank(data[e - 1])) --e;
    // A ";" line is read like any other: a key whose name starts with ";",
    // which can be asked for but is never listed.
    if (b == e) continue;
    if (data[b] == '[') {
      std::size_t close = e;  // just after the last "]"
      while (close > b + 1 && data[close - 1] != ']') --close;
      if (close > b + 1) {
        std::size_t nb = b + 1;
        std::size_t ne = close - 1;
        while (nb < ne && profile_blank(data[nb])) ++nb;
        while (ne > nb && profile_blank(data[ne - 1])) --ne;
        sink.section(static_cast<std::uint32_t>(nb), static_cast<std::uint32_t>(ne - nb));
        after_unnamed = false;
        continue;
      }
    }
    Profile::Entry entry;
    const void *eq = std::memchr(data + b, '=', e - b);
    if (eq == nullptr) {
      entry = {static_cast<std::uint32_t>(b), static_cast<std::uint32_t>(e - b), Profile::kNoValue,
               0};
    } else {
      const std::size_t at = static_cast<std::size_t>(static_cast<const char *>(eq) - data);
      std::size_t ke = at;
      while (ke > b && profile_blank(data[ke - 1])) --ke;
      std::size_t vb = at + 1;
      while (vb < e && profile_blank(data[vb])) ++vb;
      entry = {static_cast<std::uint32_t>(b), static_cast<std::uint32_t>(ke - b),
               static_cast<std::uint32_t>(vb), static_cast<std::uint32_t>(e - vb)};
    }
    // A key without a name ("=value") is a key like others, but one right
    // after another such key is dropped.
    if (entry.key_size == 0 && after_unnamed) continue;
    after_unnamed = entry.key_size == 0;
    sink.entry(entry);
  }
}

struct StoreSink {
  std::vector<Profile::Section> &sections;
  std::vector<Profile::Entry> &entries;
  void close() {
    Profile::Section &last = sections.back();
    last.count = static_cast<std::uint32_t>(entries.size() - last.first);
  }
  void section(std::uint32_t at, std::uint32_t size) {
    close();
    sections.push_back({at, size, static_cast<std::uint32_t>(entries.size()), 0, true});
  }
  void entry(const Profile::Entry &entry) { entries.push_back(entry); }
};

}  // namespace

Profile Profile::parse(std::string_view text) {
  return parse(std::string(text));
}

Profile Profile::parse(std::string &&text) {
  if (text.size() >= kNoValue) throw std::bad_alloc();
  Profile profile;
  profile.text_ = std::move(text);
  const std::string_view all = profile.text_;
  const std::size_t start = all.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  // The arrays are made once, at no less than their size: a section line
  // holds a "[", and a kept entry is a line of its own.
  const std::size_t lines = occurrences(all, start, '\n') + occurrences(all, start, '\r') + 1;
  profile.sections_.reserve(occurrences(all, start, '[') + 1);
  profile.entries_.reserve(lines);
  // Lines before the first section belong to a section without a name,
  // which is never listed and which "[]" does not reach either.
  profile.sections_.push_back({0, 0, 0, 0, true});
  StoreSink store{profile.sections_, profile.entries_};
  profile_scan(all, start, store);
  store.close();
  profile.index();
  return profile;
}

void Profile::index() {
  section_slots_.assign(table_size(sections_.size()), Slot{0, 0});
  const std::size_t section_mask = section_slots_.size() - 1;
  std::size_t long_entries = 0;
  for (std::size_t i = 0; i < sections_.size(); ++i) {
    Section &section = sections_[i];
    if (section.count > kWalkedEntries) long_entries += section.count;
    const std::string_view wanted = name(section);
    const std::uint32_t hash = section_hash(wanted);
    std::size_t at = hash & section_mask;
    for (;; at = (at + 1) & section_mask) {
      Slot &slot = section_slots_[at];
      if (slot.number == 0) {
        slot = {static_cast<std::uint32_t>(i + 1), hash};
        section.first_of_name = true;
        break;
      }
      if (slot.hash == hash && same_nocase(name(sections_[slot.number - 1]), wanted)) {
        section.first_of_name = false;
        break;
      }
    }
  }
  if (long_entries == 0) return;
  key_slots_.assign(table_size(long_entries), Slot{0, 0});
  const std::size_t key_mask = key_slots_.size() - 1;
  for (std::size_t i = 0; i < sections_.size(); ++i) {
    const Section &section = sections_[i];
    if (section.count <= kWalkedEntries) continue;
    for (std::uint32_t e = section.first; e < section.first + section.count; ++e) {
      const std::string_view wanted = key(entries_[e]);
      const std::uint32_t hash = key_hash(i, wanted);
      std::size_t at = hash & key_mask;
      for (;; at = (at + 1) & key_mask) {
        Slot &slot = key_slots_[at];
        if (slot.number == 0) {
          slot = {e + 1, hash};
          break;
        }
        // The first entry of a key is the one kept.
        const std::uint32_t other = slot.number - 1;
        if (slot.hash == hash && other >= section.first && other < section.first + section.count &&
            same_nocase(key(entries_[other]), wanted)) {
          break;
        }
      }
    }
  }
}

const Profile::Entry *Profile::entry(const Section &section, std::string_view wanted) const {
  wanted = profile_trim(wanted);
  if (section.count <= kWalkedEntries) {
    for (std::uint32_t e = section.first; e < section.first + section.count; ++e) {
      if (same_nocase(key(entries_[e]), wanted)) return &entries_[e];
    }
    return nullptr;
  }
  const std::size_t number = static_cast<std::size_t>(&section - sections_.data());
  const std::uint32_t hash = key_hash(number, wanted);
  const std::size_t mask = key_slots_.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const Slot &slot = key_slots_[at];
    if (slot.number == 0) return nullptr;
    const std::uint32_t other = slot.number - 1;
    if (slot.hash == hash && other >= section.first && other < section.first + section.count &&
        same_nocase(key(entries_[other]), wanted)) {
      return &entries_[other];
    }
  }
}

const Profile::Section *Profile::find(std::string_view wanted) const {
  if (section_slots_.empty()) return nullptr;
  wanted = profile_trim(wanted);
  const std::uint32_t hash = section_hash(wanted);
  const std::size_t mask = section_slots_.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const Slot &slot = section_slots_[at];
    if (slot.number == 0) return nullptr;
    const Section &section = sections_[slot.number - 1];
    if (slot.hash == hash && same_nocase(name(section), wanted)) return &section;
  }
}

std::optional<std::string> Profile::value(std::string_view section, std::string_view key) const {
  const Section *s = find(section);
  if (s == nullptr) return std::nullopt;
  const Entry *e = entry(*s, key);
  if (e == nullptr || e->value_at == kNoValue) return std::nullopt;
  return unquote(raw_value(*e));
}

std::vector<std::string> Profile::keys(std::string_view section) const {
  std::vector<std::string> names;
  const Section *s = find(section);
  if (s == nullptr) return names;
  for (std::uint32_t i = s->first; i < s->first + s->count; ++i) {
    const Entry &e = entries_[i];
    const std::string_view k = key(e);
    if (e.value_at != kNoValue && (k.empty() || k.front() != ';')) names.emplace_back(k);
  }
  // A list that starts with a key without a name reads as an empty list
  // (it starts with the two zeros that end a list).
  if (!names.empty() && names.front().empty()) names.clear();
  return names;
}

std::vector<std::string> Profile::sections() const {
  std::vector<std::string> names;
  for (const Section &s : sections_)
    if (s.name_size != 0) names.emplace_back(name(s));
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
