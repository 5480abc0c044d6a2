#include "lists/section_source.h"

#include <cstdint>

#if defined(_WIN32)
#include <new>
#endif

namespace dadoz::lists {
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

#if defined(_WIN32)

SectionSource::SectionSource(const char *file_name) : file_name_(file_name) {}

Text SectionSource::value(const Text &section, const char *key) const {
  // The system's call cuts a value to its buffer and then gives size - 1:
  // grow the buffer until the count shows the value fitted.
  std::uint32_t size = 1024;
  for (;;) {
    Text buffer(size, '\0');
    const std::uint32_t got =
        profile_string(section.c_str(), key, "", buffer.data(), size, file_name_);
    if (got + 1 < size) {
      buffer.resize(got);
      return buffer;
    }
    if (size > UINT32_MAX / 2) throw std::bad_alloc();
    size *= 2;
  }
}

#else

SectionSource::SectionSource(const char *file_name)
    : file_name_(file_name), profile_(profile_load(file_name)) {
  const auto &all = profile_->all();
  sections_.reserve(all.size());
  for (const Profile::Section &section : all) {
    sections_.emplace(std::string_view(section.name), &section);  // keeps the first
  }
}

Text SectionSource::value(const Text &section, const char *key) const {
  auto it = sections_.find(trim(view(section)));
  if (it == sections_.end()) return Text();
  const std::string_view wanted = trim(key);
  for (const Profile::Entry &entry : it->second->entries) {
    if (!equal_nocase(entry.key, wanted)) continue;
    if (!entry.value) return Text();
    std::string_view v = *entry.value;
    // A matching pair of surrounding quotes is removed, as the system does.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
      v = v.substr(1, v.size() - 2);
    }
    return Text(v);
  }
  return Text();
}

#endif

}  // namespace dadoz::lists
