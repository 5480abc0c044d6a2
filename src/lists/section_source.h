// Values of a section-and-key file, read through the system's profile-file
// reader.
//
// Sections and keys are matched without regard to letter case, blanks
// around them dropped; a missing file, section or key reads as the empty
// text. Values are read whole, however long.
//
// On Windows every value is read with the system's call, its buffer grown
// until the value fits. Elsewhere the file is parsed once when the source
// is made (the platform reader keeps the parse while the file is
// unchanged), and sections are found through an index, so a value costs the
// same however many sections the file has.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "lists/lists_memory.h"
#include "platform/profile.h"

namespace dadoz::lists {

class SectionSource {
 public:
  // Reads the file now (POSIX) or names it for later reads (Windows).
  // Throws std::bad_alloc when memory runs out.
  explicit SectionSource(const char *file_name);

  // False when the file was not read (it is gone, or reading it failed):
  // every value then reads as empty, which is not what the file holds. On
  // Windows, where the system reads each value, always true.
  bool file_read() const noexcept { return file_read_; }

  // The whole value of `key` in `section` (empty when absent). Throws
  // std::bad_alloc when memory runs out.
  Text value(std::string_view section, const char *key) const;
  Text value(const Text &section, const char *key) const { return value(view(section), key); }
  Text value(const char *section, const char *key) const {
    return value(std::string_view(section), key);
  }
  // Appends the whole value of `key` in `section` to `out`. Throws
  // std::bad_alloc when memory runs out.
  void append_value(std::string_view section, const char *key, Text *out) const;

 private:
  [[maybe_unused]] const char *file_name_;
  bool file_read_ = true;
#if defined(_WIN32)
  std::string profile_name_;  // read again at every value
#else
  std::shared_ptr<const Profile> profile_;
  // The first section of `name` (blanks around it dropped), or null.
  const Profile::Section *find(std::string_view name) const;

  // The section of the previous read and the name it was asked by.
  mutable const Profile::Section *last_section_ = nullptr;
  mutable Text last_name_;

  // The value as it stands in the parse, quotes removed.
  std::string_view view_value(std::string_view section, const char *key) const;
#endif
};

}  // namespace dadoz::lists
