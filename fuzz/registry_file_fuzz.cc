// Loads arbitrary bytes as a registry file. When the load read the whole
// file, a change and a save must either be refused or write a file that
// loads back with the very same entries and references (every entry then
// visible: the visible flag is not written).
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dadoz.h"

namespace {

namespace fs = std::filesystem;

using GetterFn = int32_t (*)(ekdx_registry *, const char *, char **, char **);
const GetterFn kGetters[] = {ekdxrgi, ekdxrgp, ekdxrgv, ekdxrgb, ekdxrgf,
                             ekdxrgs, ekdxrgc, ekdxrgm, ekdxrgst};

std::vector<std::string> take_all(char **names, uint16_t count) {
  std::vector<std::string> result;
  for (uint16_t i = 0; i < count; ++i) {
    result.push_back(names[i]);
    ekdxfm(names[i]);
  }
  ekdxfm(names);
  return result;
}

std::vector<std::string> names_of(ekdx_registry *handle) {
  char **names = nullptr;
  uint16_t count = 0;
  char *err = nullptr;
  std::vector<std::string> result;
  if (ekdxrln(handle, &names, &count, &err) == 0) result = take_all(names, count);
  ekdxfm(err);
  return result;
}

std::vector<std::string> fields_of(ekdx_registry *handle, const std::vector<std::string> &names) {
  std::vector<std::string> fields;
  for (const std::string &name : names) {
    for (GetterFn getter : kGetters) {
      char *out = nullptr;
      char *err = nullptr;
      const int32_t code = getter(handle, name.c_str(), &out, &err);
      fields.push_back(std::to_string(code) + ":" + (out == nullptr ? "<null>" : out));
      ekdxfm(out);
      ekdxfm(err);
    }
    char **refs = nullptr;
    uint16_t count = 0;
    char *err = nullptr;
    const int32_t code = ekdxrgr(handle, name.c_str(), &count, &refs, &err);
    ekdxfm(err);
    fields.push_back("refs:" + std::to_string(code));
    for (const std::string &ref : take_all(refs, count)) fields.push_back(ref);
  }
  return fields;
}

// A new directory under the system's temporary directory.
fs::path private_directory(const char *prefix) {
  std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  return pattern;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool set_up = ekdxin() == 0;
  if (!set_up) return 0;
  // A directory of this process's own (see the product-file target).
  static const fs::path dir = private_directory("dadoz-registry-fuzz-");
  fs::create_directories(dir / "VEZIDIZ");
  {
    std::ofstream out(dir / "VEZIDIZ" / "FUZZ.RGS", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
  }
  std::string windows = dir.string();
  for (char &c : windows) c = c == '/' ? '\\' : c;

  char *err = nullptr;
  ekdx_registry *handle = ekdxrl(windows.c_str(), "FUZZ", nullptr, &err);
  ekdxfm(err);
  if (handle == nullptr) return 0;
  std::vector<std::string> names = names_of(handle);
  ekdxri(handle, "fuzz_added", "1", "root", "f", "v", "b", "1", "11/14/96 09:03:41 AM", "0", &err);
  ekdxfm(err);
  if (!names.empty()) {
    const char *refs[] = {names.front().c_str(), "fuzz_added"};
    ekdxrsr(handle, "fuzz_added", 2, refs, &err);
    ekdxfm(err);
  }
  names.push_back("fuzz_added");
  const std::vector<std::string> before = fields_of(handle, names);
  const int32_t saved = ekdxrs(handle);
  ekdxrr(handle);
  if (saved != 0) return 0;

  handle = ekdxrl(windows.c_str(), "FUZZ", nullptr, &err);
  ekdxfm(err);
  if (handle == nullptr) std::abort();
  if (names_of(handle) != names || fields_of(handle, names) != before) std::abort();
  ekdxrr(handle);
  return 0;
}
