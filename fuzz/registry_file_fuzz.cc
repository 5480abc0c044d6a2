// Loads arbitrary bytes as a registry file. When the load read the whole
// file, a change and a save must either be refused or write a file that
// loads back with the very same entries and references (every entry then
// visible: the visible flag is not written).
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "dadoz.h"
#include "fuzz_support.h"

namespace {

namespace fs = std::filesystem;

using GetterFn = int32_t (*)(ekdx_registry *, const char *, char **, char **);
// ekdxrgvs is left out on purpose: a new entry has its visible flag false but reads back as
// visible, so comparing it would fail on a correct save.
const GetterFn kGetters[] = {ekdxrgi, ekdxrgp, ekdxrgv, ekdxrgb, ekdxrgf,
                             ekdxrgs, ekdxrgc, ekdxrgm, ekdxrgst};

std::vector<std::string> names_of(ekdx_registry *handle) {
  char **names = nullptr;
  uint16_t count = 0;
  char *err = nullptr;
  std::vector<std::string> result;
  if (ekdxrln(handle, &names, &count, &err) == 0) result = fuzz::take(names, count);
  ekdxfm(err);
  return result;
}

// The return code of ekdxrgr goes into the list too, so an entry that is not found differs from
// one without references. The references follow in held order, which makes a reordering count as a
// difference.
std::vector<std::string> fields_of(ekdx_registry *handle, const std::vector<std::string> &names) {
  std::vector<std::string> fields;
  for (const std::string &name : names) {
    fuzz::getter_fields(handle, name, kGetters, fields);
    char **refs = nullptr;
    uint16_t count = 0;
    char *err = nullptr;
    const int32_t code = ekdxrgr(handle, name.c_str(), &count, &refs, &err);
    ekdxfm(err);
    fields.push_back("refs:" + std::to_string(code));
    for (const std::string &ref : fuzz::take(refs, count)) fields.push_back(ref);
  }
  return fields;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool set_up = ekdxin() == 0;
  if (!set_up) return 0;
  static const fs::path dir = fuzz::scratch_path("dadoz_registry_fuzz_");
  // The folder must exist before the file is put there, and the path must match the one ekdxrl
  // builds from the directory and "FUZZ".
  fs::create_directories(dir / "VEZIDIZ");
  fuzz::put((dir / "VEZIDIZ" / "FUZZ.RGS").string(), data, size);
  const std::string windows = fuzz::windows_form(dir.string());

  char *err = nullptr;
  ekdx_registry *handle = ekdxrl(windows.c_str(), "FUZZ", nullptr, &err);
  ekdxfm(err);
  if (handle == nullptr) return 0;
  std::vector<std::string> names = names_of(handle);
  // The date has to be readable, since an absent one makes the save refuse. Mode "0" is stored as
  // 0, the same mode a load gives entries of a home registry.
  ekdxri(handle, "fuzz_added", "1", "root", "f", "v", "b", "1", "11/14/96 09:03:41 AM", "0", &err);
  ekdxfm(err);
  if (!names.empty()) {
    // These pointers reach into names, so names must not change until ekdxrsr has returned.
    const char *refs[] = {names.front().c_str(), "fuzz_added"};
    ekdxrsr(handle, "fuzz_added", 2, refs, &err);
    ekdxfm(err);
  }
  // An inserted entry is appended, so its name goes last to match file order.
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
