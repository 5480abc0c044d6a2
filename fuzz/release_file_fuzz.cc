// Fuzzes the release-file reader and writer: any input loads or is refused
// without harm, and whatever a save writes loads back to the same releases
// and packages and saves again to the same text.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dadoz.h"

namespace {

std::string scratch_file() {
  static const std::string name =
      (std::filesystem::temp_directory_path() / ("dadoz-release-fuzz-" + std::to_string(getpid())))
          .string();
  return name;
}

void put(const std::string &file, const uint8_t *data, size_t size) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
}

std::string get(const std::string &file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string take(char *text) {
  std::string copy = text == nullptr ? "<null>" : text;
  ekdxfm(text);
  return copy;
}

std::vector<std::string> take(char **array, uint16_t count) {
  std::vector<std::string> out;
  for (uint16_t i = 0; i < count; ++i) out.push_back(take(array[i]));
  ekdxfm(array);
  return out;
}

// Everything the handle shows, in order (releases are found by name, so a
// name listed twice shows the first release twice).
std::vector<std::string> snapshot(ekdx_release *h) {
  std::vector<std::string> out;
  char **array = nullptr;
  uint16_t count = 0;
  ekdxlgl(h, &array, &count);
  for (const std::string &name : take(array, count)) {
    char *text = nullptr;
    out.push_back("release " + name);
    ekdxlgd(h, name.c_str(), &text);
    out.push_back(take(text));
    ekdxlgv(h, name.c_str(), &text);
    out.push_back(take(text));
    ekdxlgpn(h, name.c_str(), &text);
    out.push_back(take(text));
    char **packages = nullptr;
    uint16_t n = 0;
    ekdxlgp(h, name.c_str(), &packages, &n);
    for (const std::string &p : take(packages, n)) out.push_back("package " + p);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool ready = ekdxin() == 0 || true;
  (void)ready;
  const std::string file = scratch_file();
  put(file, data, size);
  char *err = nullptr;
  ekdx_release *h = ekdxll(file.c_str(), &err);
  ekdxfm(err);
  if (h == nullptr) return 0;
  const std::vector<std::string> before = snapshot(h);
  // Package fields by section name are reached through the getters too.
  char *text = nullptr;
  ekdxlpgm(h, "P1", &text);
  ekdxfm(text);
  const int32_t code = ekdxls(h, 1);
  ekdxlr(h);
  if (code != 0) return 0;  // refused: the file holds what it held
  const std::string written = get(file);
  h = ekdxll(file.c_str(), &err);
  ekdxfm(err);
  if (h == nullptr) std::abort();  // a saved file always loads
  if (snapshot(h) != before) std::abort();
  if (ekdxls(h, 1) != 0 || get(file) != written) std::abort();
  ekdxlr(h);
  return 0;
}
