// Profile files on Windows: the system's profile calls.
#include <windows.h>

#include <limits>
#include <new>

#include "platform/files.h"
#include "platform/profile.h"

namespace dadoz {
namespace {

// A default no stored value is expected to equal: tells a missing key from
// an empty one.
constexpr char kMissing[] = "\x7f\x01\x7f";
constexpr DWORD kFirstSize = 1024;
constexpr DWORD kMaxSize = 64u * 1024u * 1024u;

// Reads whole through `read` (a profile call taking a buffer and size),
// growing the buffer while the result may have been cut by `cut_margin`.
template <class Read>
std::string read_whole(Read read, DWORD cut_margin) {
  std::string buffer(kFirstSize, '\0');
  for (;;) {
    DWORD got = read(buffer.data(), static_cast<DWORD>(buffer.size()));
    if (got + cut_margin < buffer.size() || buffer.size() >= kMaxSize) {
      buffer.resize(got);
      return buffer;
    }
    buffer.assign(buffer.size() * 2, '\0');
  }
}

std::vector<std::string> split_list(const std::string &list) {
  std::vector<std::string> names;
  std::size_t pos = 0;
  while (pos < list.size()) {
    std::size_t end = list.find('\0', pos);
    if (end == std::string::npos) end = list.size();
    if (end > pos) names.emplace_back(list, pos, end - pos);
    pos = end + 1;
  }
  return names;
}

std::optional<std::string> value_or_missing(std::string value) {
  if (value == kMissing) return std::nullopt;
  return value;
}

}  // namespace

std::uint32_t profile_string(const char *section, const char *key, const char *default_value,
                             char *buffer, std::uint32_t size, const char *file) noexcept {
  if (buffer == nullptr || size == 0) return 0;
  return GetPrivateProfileStringA(section, key, default_value == nullptr ? "" : default_value,
                                  buffer, size, file);
}

// Read through the library's own file calls: the C++ library's file streams
// would bring in C runtime calls the oldest systems lack.
std::shared_ptr<const Profile> profile_load(const char *file, bool *read) {
  FileData data;
  const std::int32_t rc = file_read_all(file == nullptr ? "" : file, &data);
  if (rc == kFileNoMemory) throw std::bad_alloc();
  if (read != nullptr) *read = rc == 0;
  std::string text;
  if (rc == 0) {
    try {
      text.assign(data.data == nullptr ? "" : data.data, data.size);
    } catch (...) {
      file_data_release(&data);
      throw;
    }
  }
  file_data_release(&data);
  return std::make_shared<const Profile>(Profile::parse(std::move(text)));
}

std::optional<std::string> profile_value(const char *file, const char *section, const char *key) {
  if (section == nullptr || key == nullptr) return std::nullopt;
  return value_or_missing(read_whole(
      [&](char *b, DWORD n) {
        return GetPrivateProfileStringA(section, key, kMissing, b, n, file);
      },
      1));
}

std::vector<std::string> profile_keys(const char *file, const char *section) {
  if (section == nullptr) return {};
  return split_list(read_whole(
      [&](char *b, DWORD n) { return GetPrivateProfileStringA(section, nullptr, "", b, n, file); },
      2));
}

std::vector<std::string> profile_sections(const char *file) {
  return split_list(read_whole(
      [&](char *b, DWORD n) { return GetPrivateProfileStringA(nullptr, nullptr, "", b, n, file); },
      2));
}

void profile_cache_clear() noexcept {}

std::uint32_t user_profile_string(const char *section, const char *key, const char *default_value,
                                  char *buffer, std::uint32_t size) noexcept {
  if (buffer == nullptr || size == 0) return 0;
  return GetProfileStringA(section, key, default_value == nullptr ? "" : default_value, buffer,
                           size);
}

std::optional<std::string> user_profile_value(const char *section, const char *key) {
  if (section == nullptr || key == nullptr) return std::nullopt;
  return value_or_missing(read_whole(
      [&](char *b, DWORD n) { return GetProfileStringA(section, key, kMissing, b, n); }, 1));
}

std::string user_profile_path() {
  return std::string();
}

}  // namespace dadoz
