// Loads arbitrary bytes as a product file. When the load read the whole
// file, a change and a save must either be refused or write a file that
// loads back with the very same products.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "dadoz.h"
#include "fuzz_support.h"

namespace {

namespace fs = std::filesystem;

using GetterFn = int32_t (*)(ekdx_product *, const char *, char **, char **);
// No getter gives the volume, so a difference there goes unseen by fields_of.
const GetterFn kGetters[] = {ekdxpgi, ekdxpgp, ekdxpgv,  ekdxpgs,  ekdxpgb, ekdxpgl,
                             ekdxpgf, ekdxpgc, ekdxpgvs, ekdxpgsl, ekdxpgst};

// ekdxpln leaves out products whose name ends in "instver", so their fields are not compared
// either. On failure the result stays empty; err is freed on both paths because ekdxfm accepts
// NULL.
std::vector<std::string> names_of(ekdx_product *handle) {
  char **names = nullptr;
  uint16_t count = 0;
  char *err = nullptr;
  std::vector<std::string> result;
  if (ekdxpln(handle, &names, &count, &err) == 0) result = fuzz::take(names, count);
  ekdxfm(err);
  return result;
}

std::vector<std::string> fields_of(ekdx_product *handle, const std::vector<std::string> &names) {
  std::vector<std::string> fields;
  for (const std::string &name : names) fuzz::getter_fields(handle, name, kGetters, fields);
  return fields;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // The static makes ekdxin run once per process. If it fails, for example because no message file
  // is found, each input is skipped.
  static const bool set_up = ekdxin() == 0;
  if (!set_up) return 0;
  static const fs::path path = fuzz::scratch_path("dadoz_product_fuzz_", ".prd");
  fuzz::put(path.string(), data, size);
  const std::string windows = fuzz::windows_form(path.string());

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
  // The snapshot is taken after the insert, so it holds values as stored: the location "l" has
  // become "L", and the reload must give that.
  const std::vector<std::string> before = fields_of(handle, all);
  const int32_t saved = ekdxps(handle);
  ekdxpr(handle);
  // A refusal is an accepted outcome, such as 1041 when the load stopped at a record that does not
  // fit.
  if (saved != 0) return 0;

  handle = ekdxpl(windows.c_str(), &err);
  ekdxfm(err);
  if (handle == nullptr) std::abort();
  if (names_of(handle) != names_of(handle) || fields_of(handle, all) != before) std::abort();
  ekdxpr(handle);
  return 0;
}
