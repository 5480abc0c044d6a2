// Profile files on POSIX: read with our own reader, parses kept per file.
#include <cstdlib>
#include <list>
#include <new>
#include <utility>

#include "platform/native_path.h"
#include "platform/posix/file_watch.h"
#include "platform/profile.h"
#include "platform/profile_format.h"

namespace dadoz {
namespace {

// A new file is put in front before the last one is dropped, so a 17th path pushes out the least
// recently used.
constexpr std::size_t kKeptFiles = 16;

// Paths are compared byte for byte, so two spellings of one file get an entry each. The profile is
// never null: it starts as the empty one.
struct Kept {
  std::string path;
  FileWatch watch;
  std::shared_ptr<const Profile> profile;
};

// Most recently used first.
std::list<Kept> &kept_files() {
  static std::list<Kept> files;
  return files;
}

const std::shared_ptr<const Profile> &empty_profile() {
  static const std::shared_ptr<const Profile> empty = std::make_shared<const Profile>();
  return empty;
}

// Brings the file's entry to the front of the list, then lets file_refresh tell whether its parse
// still holds. The result shares ownership, so it stays valid when the entry is later dropped,
// replaced or cleared. The list has no lock: calls must not overlap.
std::shared_ptr<const Profile> load_native(const std::string &path, bool *read = nullptr) {
  if (read != nullptr) *read = false;
  if (path.empty()) return empty_profile();
  std::list<Kept> &files = kept_files();
  auto it = files.begin();
  while (it != files.end() && it->path != path) ++it;
  if (it == files.end()) {
    files.push_front(Kept{path, FileWatch{}, empty_profile()});
    if (files.size() > kKeptFiles) files.pop_back();
  } else if (it != files.begin()) {
    files.splice(files.begin(), files, it);
  }
  Kept &kept = files.front();
  std::string text;
  int error = 0;
  // The watch is renewed only once the new parse is in place: running out
  // of memory half way leaves the file to be read again next time, never an
  // old or empty parse taken for the current one.
  FileWatch watch = kept.watch;
  bool was_read = false;
  switch (file_refresh(path, watch, text, error)) {
    case FileCheck::same:
      was_read = true;
      break;
    case FileCheck::changed:
      kept.profile = std::make_shared<const Profile>(Profile::parse(std::move(text)));
      was_read = true;
      break;
    case FileCheck::missing:
    case FileCheck::unreadable:
      // The older parse goes, so values of a file that is gone are no longer answered. `read`
      // stays false, which tells this from an empty file that was read.
      kept.profile = empty_profile();
      break;
  }
  kept.watch = watch;
  if (read != nullptr) *read = was_read;
  return kept.profile;
}

}  // namespace

std::shared_ptr<const Profile> profile_load(const char *file, bool *read) {
  return load_native(native_path(file), read);
}

std::uint32_t profile_string(const char *section, const char *key, const char *default_value,
                             char *buffer, std::uint32_t size, const char *file) noexcept {
  try {
    std::shared_ptr<const Profile> profile = profile_load(file);
    return profile_string_in(*profile, section, key, default_value, buffer, size);
  } catch (const std::bad_alloc &) {
    try {
      // Nothing is found in an empty profile, so a key lookup still gives the default, cut to the
      // buffer, when memory runs out.
      return profile_string_in(Profile(), section, key, default_value, buffer, size);
    } catch (...) {
      if (buffer != nullptr && size > 0) buffer[0] = '\0';
      return 0;
    }
  }
}

std::optional<std::string> profile_value(const char *file, const char *section, const char *key) {
  // The lookup takes string views, which cannot be made from null. In profile_string a null asks
  // for a list instead.
  if (section == nullptr || key == nullptr) return std::nullopt;
  return profile_load(file)->value(section, key);
}

// Like the Windows backend, which splits the call's list: keys without a
// name are left out.
std::vector<std::string> profile_keys(const char *file, const char *section) {
  if (section == nullptr) return {};
  std::vector<std::string> names = profile_load(file)->keys(section);
  // Profile::keys has already emptied a list whose first key has no name: "=a" then "x=1" gives
  // nothing, "x=1" then "=a" gives "x".
  std::erase_if(names, [](const std::string &name) { return name.empty(); });
  return names;
}

std::vector<std::string> profile_sections(const char *file) {
  return profile_load(file)->sections();
}

void profile_cache_clear() noexcept {
  kept_files().clear();
}

// The first usable variable wins. A relative XDG_CONFIG_HOME is passed over, and HOME=/home/u
// gives /home/u/.config/dadoz/profile.ini. With none set the path is empty, which load_native
// reads as an empty profile.
std::string user_profile_path() {
  if (const char *named = std::getenv("DADOZ_PROFILE"); named != nullptr && *named != '\0')
    return named;
  if (const char *xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg == '/')
    return std::string(xdg) + "/dadoz/profile.ini";
  if (const char *home = std::getenv("HOME"); home != nullptr && *home != '\0')
    return std::string(home) + "/.config/dadoz/profile.ini";
  return std::string();
}

std::uint32_t user_profile_string(const char *section, const char *key, const char *default_value,
                                  char *buffer, std::uint32_t size) noexcept {
  try {
    // This path skips native_path: its backslashes and letter case are taken as they stand.
    std::shared_ptr<const Profile> profile = load_native(user_profile_path());
    return profile_string_in(*profile, section, key, default_value, buffer, size);
  } catch (const std::bad_alloc &) {
    try {
      return profile_string_in(Profile(), section, key, default_value, buffer, size);
    } catch (...) {
      if (buffer != nullptr && size > 0) buffer[0] = '\0';
      return 0;
    }
  }
}

std::optional<std::string> user_profile_value(const char *section, const char *key) {
  if (section == nullptr || key == nullptr) return std::nullopt;
  return load_native(user_profile_path())->value(section, key);
}

}  // namespace dadoz
