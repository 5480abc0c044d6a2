// Parses arbitrary bytes as a registry export file.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/registry_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char *>(data), size);
  dadoz::RegistryTree tree = dadoz::RegistryTree::parse(text);
  if (tree.keys.count("") != 1) std::abort();
  for (const auto &[path, key] : tree.keys) {
    // Every key's parent is present, and its path is in canonical form.
    if (dadoz::RegistryTree::key_path(path) != path) std::abort();
    std::size_t cut = path.rfind('\\');
    if (tree.keys.count(cut == std::string::npos ? std::string() : path.substr(0, cut)) != 1)
      std::abort();
    for (const auto &[name, value] : key.values)
      for (char c : name)
        if (c >= 'A' && c <= 'Z') std::abort();  // names are kept folded
  }
  return 0;
}
