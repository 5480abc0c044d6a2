// The file families as the benchmarks drive them through the C interface.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace dadoz::bench {

struct FileFamily {
  std::string kind;
  void *(*load)(const char *path);  // null on failure
  void (*release)(void *handle);
  // Changes one field of item i so that the next save writes.
  bool (*change)(void *handle, std::size_t i);
  // Zero on success; null for families saved with a force flag only.
  int (*save)(void *handle);
};

// Map, product and registry files (the families saved as aligned tables),
// then release and overlay files.
const std::vector<FileFamily> &table_families();
const std::vector<FileFamily> &section_families();

}  // namespace dadoz::bench
