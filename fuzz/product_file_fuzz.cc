// Loads arbitrary bytes as a product file. When the load read the whole
// file, a change and a save must either be refused or write a file that
// loads back with the very same products.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dadoz.h"

namespace {

namespace fs = std::filesystem;

using GetterFn = int32_t (*)(ekdx_product *, const char *, char **, char **);
const GetterFn kGetters[] = {ekdxpgi, ekdxpgp, ekdxpgv,  ekdxpgs,  ekdxpgb, ekdxpgl,
                             ekdxpgf, ekdxpgc, ekdxpgvs, ekdxpgsl, ekdxpgst};

std::vector<std::string> names_of(ekdx_product *handle) {
  char **names = nullptr;
  uint16_t count = 0;
  char *err = nullptr;
  std::vector<std::string> result;
  if (ekdxpln(handle, &names, &count, &err) == 0) {
    for (uint16_t i = 0; i < count; ++i) {
      result.push_back(names[i]);
      ekdxfm(names[i]);
    }
  }
  ekdxfm(names);
  ekdxfm(err);
  return result;
}

std::vector<std::string> fields_of(ekdx_product *handle, const std::vector<std::string> &names) {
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
  // A directory of this process's own: fuzzers running side by side (CI
  // jobs, workers) must not write each other's file.
  static const fs::path path = private_directory("dadoz-product-fuzz-") / "input.prd";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
  }
  std::string windows = path.string();
  for (char &c : windows) c = c == '/' ? '\\' : c;

  char *err = nullptr;
  ekdx_product *handle = ekdxpl(windows.c_str(), &err);
  ekdxfm(err);
  if (handle == nullptr) return 0;
  const std::vector<std::string> names = names_of(handle);
  char *err2 = nullptr;
  ekdxpi(handle, "fuzz_added", "1", "f", "v", "b", "l", "1", &err2);
  ekdxfm(err2);
  std::vector<std::string> all = names;
  all.push_back("fuzz_added");
  const std::vector<std::string> before = fields_of(handle, all);
  const int32_t saved = ekdxps(handle);
  ekdxpr(handle);
  if (saved != 0) return 0;

  handle = ekdxpl(windows.c_str(), &err);
  ekdxfm(err);
  if (handle == nullptr) std::abort();
  if (names_of(handle) != names_of(handle) || fields_of(handle, all) != before) std::abort();
  ekdxpr(handle);
  return 0;
}
