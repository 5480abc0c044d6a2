// Helpers the file fuzzers share: the scratch file the input is written to,
// and taking the texts and arrays the library hands out (freeing them).
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "dadoz.h"

namespace fuzz {

// The scratch paths handed out; removed (files or whole directories) when
// the process ends.
struct ScratchPaths {
  std::vector<std::filesystem::path> paths;
  ~ScratchPaths() {
    for (const std::filesystem::path &path : paths) {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  }
};

inline ScratchPaths &scratch_paths() {
  static ScratchPaths paths;
  return paths;
}

// A path in the temporary directory of this process's own (fuzzers of other
// builds may run at the same time): `stem`, the process id, `suffix`. What
// is made there is removed at exit.
inline std::filesystem::path scratch_path(const std::string &stem, const std::string &suffix = "") {
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / (stem + std::to_string(getpid()) + suffix);
  std::vector<std::filesystem::path> &paths = scratch_paths().paths;
  bool known = false;
  for (const std::filesystem::path &p : paths) known = known || p == path;
  if (!known) paths.push_back(path);
  return path;
}

inline void put(const std::string &file, const uint8_t *data, size_t size) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
}

inline std::string get(const std::string &file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A native path in the library's Windows form.
inline std::string windows_form(std::string path) {
  for (char &c : path) c = c == '/' ? '\\' : c;
  return path;
}

// The text, "<null>" for none; the library's copy is freed.
inline std::string take(char *text) {
  std::string copy = text == nullptr ? "<null>" : text;
  ekdxfm(text);
  return copy;
}

inline std::vector<std::string> take(char **array, uint16_t count) {
  std::vector<std::string> out;
  for (uint16_t i = 0; i < count; ++i) out.push_back(take(array[i]));
  ekdxfm(array);
  return out;
}

// The code and value of every getter for the item `name`, appended to
// `fields`.
template <class Handle, size_t N>
void getter_fields(Handle *handle, const std::string &name,
                   int32_t (*const (&getters)[N])(Handle *, const char *, char **, char **),
                   std::vector<std::string> &fields) {
  for (auto getter : getters) {
    char *out = nullptr;
    char *err = nullptr;
    const int32_t code = getter(handle, name.c_str(), &out, &err);
    fields.push_back(std::to_string(code) + ":" + take(out));
    ekdxfm(err);
  }
}

}  // namespace fuzz
