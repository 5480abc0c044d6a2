// Arbitrary bytes as a map file, loaded with a platform code chosen by the
// first byte, changed and saved through the public functions. A save that
// succeeds must give a file that loads again with the same code: nothing is
// written that does not read back.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "dadoz.h"

namespace {

std::string g_native;   // the file each input is written to
std::string g_windows;  // the same in the library's form

const std::int32_t kCodes[] = {912, 615, 176, 21, 6, 0, 913, 1};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  std::string pattern = (std::filesystem::temp_directory_path() / "mapfuzz-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  g_native = pattern + "/input.map";
  g_windows = g_native;
  for (char &c : g_windows) {
    if (c == '/') c = '\\';
  }
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(g_native).parent_path(), ignored);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size == 0) return 0;
  const std::int32_t code = kCodes[data[0] % (sizeof kCodes / sizeof kCodes[0])];
  {
    std::ofstream out(g_native, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(data + 1), static_cast<std::streamsize>(size - 1));
  }
  if (ekdxin() != 0) return 0;
  char *err = nullptr;
  ekdx_map *map = ekdxml(g_windows.c_str(), &err, code);
  ekdxfm(err);
  err = nullptr;
  if (map != nullptr) {
    char **names = nullptr;
    std::uint16_t count = 0;
    if (ekdxmgln(map, &names, &count, &err) == 0) {
      for (std::uint16_t i = 0; i < count; ++i) {
        char **subs = nullptr;
        std::uint16_t nsubs = 0;
        if (ekdxmsgln(map, names[i], &subs, &nsubs, &err) == 0) {
          for (std::uint16_t j = 0; j < nsubs; ++j) {
            char *text = nullptr;
            ekdxmgz(map, names[i], subs[j], 1, &text, &err);
            ekdxfm(text);
            ekdxfm(err);
            err = nullptr;
            ekdxmsp(map, names[i], subs[j], 1, "true", &err);
            ekdxfm(subs[j]);
          }
          ekdxfm(subs);
        }
        ekdxfm(names[i]);
      }
      ekdxfm(names);
    }
    ekdxfm(err);
    err = nullptr;
    std::uint16_t index = 0;
    ekdxmi(map, "fuzz", "s", &index, "a", "C:\\b", "1", "1", "1", "0", "", "", "", "", "");
    const std::int32_t saved = ekdxms(map);
    ekdxmr(map);
    if (saved == 0) {
      ekdx_map *again = ekdxml(g_windows.c_str(), &err, code);
      ekdxfm(err);
      if (again == nullptr) std::abort();
      ekdxmr(again);
    }
  }
  ekdxds();
  return 0;
}
