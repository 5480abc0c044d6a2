#include "lists/section_source.h"

#include <cstdint>

#include <optional>
#include <string>

namespace dadoz::lists {

#if defined(_WIN32)

namespace {

// The name the system's call is given. The call looks for a name without a
// directory in the Windows directory; the load's other checks and the save
// take it in the current directory, so it is given as ".\name" to read the
// same file.
std::string profile_name(const char *file_name) {
  std::string name = file_name == nullptr ? "" : file_name;
  if (name.empty() || name.find_first_of("\\/:") != std::string::npos) return name;
  return ".\\" + name;
}

}  // namespace

SectionSource::SectionSource(const char *file_name)
    : file_name_(file_name), profile_name_(profile_name(file_name)) {}

Text SectionSource::value(std::string_view section, const char *key) const {
  // The system's call, its buffer grown until the count shows the value fits.
  const Text name(section);
  const std::optional<std::string> whole = profile_value(profile_name_.c_str(), name.c_str(), key);
  return whole ? Text(std::string_view(*whole)) : Text();
}

void SectionSource::append_value(std::string_view section, const char *key, Text *out) const {
  const Text name(section);
  const std::optional<std::string> whole = profile_value(profile_name_.c_str(), name.c_str(), key);
  if (whole) out->append(std::string_view(*whole));
}

#else

namespace {

bool is_blank(char c) noexcept {
  return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

std::string_view trim(std::string_view s) noexcept {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

SectionSource::SectionSource(const char *file_name)
    : file_name_(file_name), profile_(profile_load(file_name, &file_read_)) {}

const Profile::Section *SectionSource::find(std::string_view name) const {
  name = trim(name);
  // Sections are mostly read in file order: the one after the previous
  // section found is tried before the profile's index.
  const auto &all = profile_->all();
  if (last_section_ != nullptr) {
    const std::size_t next = static_cast<std::size_t>(last_section_ - all.data()) + 1;
    if (next < all.size() && all[next].first_of_name &&
        equal_nocase(profile_->name(all[next]), name)) {
      return &all[next];
    }
  }
  return profile_->find(name);
}

std::string_view SectionSource::view_value(std::string_view section, const char *key) const {
  // The keys of one section are mostly read one after another: the section
  // found for the previous key is taken again when the name is the same.
  const Profile::Section *found = last_section_;
  if (found == nullptr || section != last_name_) {
    found = find(section);
    last_section_ = nullptr;
    last_name_.assign(section);
    last_section_ = found;
  }
  if (found == nullptr) return std::string_view();
  const Profile::Entry *entry = profile_->entry(*found, key);
  if (entry == nullptr || entry->value_at == Profile::kNoValue) return std::string_view();
  std::string_view v = profile_->raw_value(*entry);
  // A matching pair of surrounding quotes is removed, as the system does.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    v = v.substr(1, v.size() - 2);
  }
  return v;
}

Text SectionSource::value(std::string_view section, const char *key) const {
  return Text(view_value(section, key));
}

void SectionSource::append_value(std::string_view section, const char *key, Text *out) const {
  out->append(view_value(section, key));
}

#endif

}  // namespace dadoz::lists
