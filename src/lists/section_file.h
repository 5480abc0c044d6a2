// Saving a section-and-key file (release files and overlay files alike).
#pragma once

#include <cstdint>
#include <string_view>

#include "dadoz.h"
#include "lists/lists_memory.h"
#include "platform/files.h"

namespace dadoz::lists {

// What a save asks for.
struct SectionSave {
  const char *file_name;                   // the name the file was loaded from
  const dadoz::FileFingerprint *recorded;  // the file as it was at load
  bool modified;                           // the handle's modified flag
  bool force;                              // write whatever the file's state
};

// section_file_save. Writes `contents` ("\n" for a line end) over the file,
// crash-safe: a new file beside it replaces it only once it is whole.
//   - the file can no longer be opened for reading: nothing written, 0;
//     but 1007 when it could not be opened for want of file handles or for
//     another program's lock (the file may well be there);
//   - not forced: 1007 when its status cannot be read; nothing written and 0
//     unless it is unchanged since the load and `modified` is set;
//   - `refusal()` not 0: nothing written, that code (the handle holds what
//     its file cannot take back: 1040, or a partly read file: 1041);
//   - the new file cannot be made, written or put in place: 1007, the old
//     file as it was.
// The recorded fingerprint and the modified flag are not changed, so after
// one save an unforced save finds the file changed and writes nothing.
// `refusal` and `make_contents` are called only when the file is to be
// written, so a save that writes nothing asks nothing more of memory; both
// may throw std::bad_alloc.
template <class Refusal, class MakeContents>
std::int32_t section_file_save(const SectionSave &save, Refusal &&refusal,
                               MakeContents &&make_contents);

// True when `value`, written after "KEY=" (or as a section name between
// "[" and "]"), reads back as itself: no line end in it, no blank at either
// end, and not wrapped in a pair of matching quotes.
bool section_value_writable(std::string_view value) noexcept;

// The name under which the reader finds a section: without the blanks
// around it (letter case is ignored by the index that holds it).
std::string_view section_key(std::string_view name) noexcept;

// The names of the sections a save writes for records, by the name the
// reader finds each under. A name is refused (false) when the reader finds
// it under no section (blanks only: "[ ]" reads as the nameless part before
// the first section) or under another record's section (" A" beside "A").
// The same name again, in any case, is the same section. May throw
// std::bad_alloc.
class SectionNames {
 public:
  void reserve(std::size_t count) { by_key_.reserve(count); }
  bool add(std::string_view name) {
    const std::string_view key = section_key(name);
    if (key.empty()) return false;
    const auto [at, fresh] = by_key_.emplace(key, name);
    return fresh || equal_nocase(at->second, name);
  }
  // A section of this key is among the names.
  bool holds(std::string_view key) const { return by_key_.count(key) != 0; }

 private:
  NocaseIndex<std::string_view> by_key_;
};

// The steps before writing: sets *write when the file is to be written;
// otherwise gives the code to return (0 or 1007).
std::int32_t section_file_check(const SectionSave &save, bool *write) noexcept;

// Writes the contents crash-safe over the file. 0 or 1007.
std::int32_t section_file_replace(const char *file_name, const Text &contents) noexcept;

template <class Refusal, class MakeContents>
std::int32_t section_file_save(const SectionSave &save, Refusal &&refusal,
                               MakeContents &&make_contents) {
  bool write = false;
  const std::int32_t code = section_file_check(save, &write);
  if (!write) return code;
  if (const std::int32_t refused = refusal(); refused != 0) return refused;
  Text contents;
  make_contents(&contents);
  return section_file_replace(save.file_name, contents);
}

}  // namespace dadoz::lists
