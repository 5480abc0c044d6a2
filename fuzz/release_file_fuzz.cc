// Fuzzes the release-file reader and writer: any input loads or is refused
// without harm, and whatever a save writes loads back to the same releases
// and packages and saves again to the same text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "dadoz.h"
#include "fuzz_support.h"

namespace {

std::string scratch_file() {
  static const std::string name = fuzz::scratch_path("dadoz-release-fuzz-").string();
  return name;
}

// Everything the handle shows, in order (releases are found by name, so a
// name listed twice shows the first release twice).
std::vector<std::string> snapshot(ekdx_release *h) {
  std::vector<std::string> out;
  char **array = nullptr;
  uint16_t count = 0;
  ekdxlgl(h, &array, &count);
  for (const std::string &name : fuzz::take(array, count)) {
    char *text = nullptr;
    out.push_back("release " + name);
    ekdxlgd(h, name.c_str(), &text);
    out.push_back(fuzz::take(text));
    ekdxlgv(h, name.c_str(), &text);
    out.push_back(fuzz::take(text));
    ekdxlgpn(h, name.c_str(), &text);
    out.push_back(fuzz::take(text));
    char **packages = nullptr;
    uint16_t n = 0;
    ekdxlgp(h, name.c_str(), &packages, &n);
    for (const std::string &p : fuzz::take(packages, n)) out.push_back("package " + p);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool ready = ekdxin() == 0 || true;
  (void)ready;
  const std::string file = scratch_file();
  fuzz::put(file, data, size);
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
  const std::string written = fuzz::get(file);
  h = ekdxll(file.c_str(), &err);
  ekdxfm(err);
  if (h == nullptr) std::abort();  // a saved file always loads
  if (snapshot(h) != before) std::abort();
  if (ekdxls(h, 1) != 0 || fuzz::get(file) != written) std::abort();
  ekdxlr(h);
  return 0;
}
