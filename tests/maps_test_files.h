// Helpers shared by the map tests: the library set up around each test,
// temporary directories, and files in the library's Windows path form.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "dadoz.h"
#include "support/env_guard.h"
#include "support/library_files.h"
#include "support/temp_dir.h"

namespace dadoz::maps_testing {

// Sets the library up for the test and shuts it down afterwards.
class Library : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(ekdxin(), DADOZ_OK); }
  void TearDown() override { ekdxds(); }
};

using testing::TempDir;

// A native path in the library's Windows form ("/" becomes "\").
inline std::string windows_form(std::string native) {
  for (char &c : native) {
    if (c == '/') c = '\\';
  }
  return native;
}

using testing::read_file;
using testing::with_system_line_ends;
using testing::write_file;

// Takes a text handed out by the library and frees it.
inline std::string take_text(char *text) {
  std::string copy = text == nullptr ? "(null)" : text;
  ekdxfm(text);
  return copy;
}

// Frees an array of texts handed out by the library, giving its items
// joined by ",".
inline std::string take_array(char **items, uint16_t count) {
  std::string joined;
  for (uint16_t i = 0; i < count; ++i) {
    if (i > 0) joined += ",";
    joined += items[i];
    ekdxfm(items[i]);
  }
  ekdxfm(items);
  return joined;
}

}  // namespace dadoz::maps_testing
