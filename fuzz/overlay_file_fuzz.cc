// Fuzzes the overlay-file reader and writer: any input loads without harm,
// and whatever a save writes loads back to the same overlays and saves again
// to the same text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "dadoz.h"
#include "fuzz_support.h"

namespace {

std::string scratch_file() {
  static const std::string name = fuzz::scratch_path("dadoz-overlay-fuzz-").string();
  return name;
}

std::vector<std::string> snapshot(ekdx_overlay *h) {
  std::vector<std::string> out;
  char **array = nullptr;
  uint16_t count = 0;
  ekdxogl(h, &array, &count);
  for (const std::string &name : fuzz::take(array, count)) {
    char *text = nullptr;
    out.push_back("overlay " + name);
    ekdxogd(h, name.c_str(), &text);
    out.push_back(fuzz::take(text));
    char **products = nullptr;
    uint16_t n = 0;
    ekdxogm(h, name.c_str(), &products, &n);
    for (const std::string &p : fuzz::take(products, n)) out.push_back("product " + p);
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
  ekdx_overlay *h = ekdxol(file.c_str(), &err);
  ekdxfm(err);
  if (h == nullptr) return 0;
  const std::vector<std::string> before = snapshot(h);
  const int32_t code = ekdxos(h, 1);
  ekdxor(h);
  if (code != 0) return 0;  // refused: the file holds what it held
  const std::string written = fuzz::get(file);
  h = ekdxol(file.c_str(), &err);
  ekdxfm(err);
  if (h == nullptr) std::abort();  // a saved file always loads
  if (snapshot(h) != before) std::abort();
  if (ekdxos(h, 1) != 0 || fuzz::get(file) != written) std::abort();
  ekdxor(h);
  return 0;
}
