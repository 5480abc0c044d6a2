// Shared helpers of the release-list and overlay tests: a set-up library, a
// temporary directory, and files read and written byte for byte.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dadoz.h"
#include "frame/library.h"
#include "frame/message_context.h"
#include "platform/file_testing.h"
#include "runtime/alloc.h"
#include "support/library_files.h"

namespace dadoz::testing {

// The line end the saves write on this system.
inline std::string native_lines(const std::string &text) {
#if defined(_WIN32)
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
#else
  return text;
#endif
}

class ListsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ekdxin();
    static std::atomic<unsigned> serial{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    dir_ = std::filesystem::temp_directory_path() /
           ("dadoz-lists-" + std::to_string(stamp) + "-" + std::to_string(serial++));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    alloc_testing::fail_at(0);
    file_testing::reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    ekdxds();
  }

  // A file in the test's directory, by name as the library is given it.
  std::string path(const std::string &name) const { return (dir_ / name).string(); }

  std::string write(const std::string &name, const std::string &bytes) const {
    std::ofstream out(path(name), std::ios::binary | std::ios::trunc);
    out << bytes;
    return path(name);
  }

  static std::string read(const std::string &file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  // A save that writes nothing (the file unchanged and the handle not
  // modified, then the file gone and the save forced) asks for no memory
  // beyond the file's status: with every allocation refused from each in
  // turn on, `save(force)` gives 0, or 1008 for the status alone.
  template <class Save>
  static void expect_saves_of_nothing_need_no_memory(const std::string &file, Save save) {
    auto codes_of_save = [&](std::int32_t force) {
      for (std::uint64_t n = 1; n < 1000; ++n) {
        alloc_testing::fail_at(n, true);
        const std::int32_t code = save(force);
        const bool failed = alloc_testing::failed();
        alloc_testing::fail_at(0);
        EXPECT_TRUE(code == 0 || code == DADOZ_NOMEM) << n << ": " << code;
        if (!failed) break;
      }
    };
    codes_of_save(0);
    std::filesystem::remove(file);
    codes_of_save(1);
    EXPECT_FALSE(std::filesystem::exists(file));
  }

  // The files in the test's directory (a save leaves no temporary behind).
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir_))
      names.push_back(entry.path().filename().string());
    return names;
  }

  // The text the library's message file gives for `number` (null when the
  // library has no message file), to compare error texts with.
  static std::string message(std::int32_t number) {
    char *text = nullptr;
    error_text_fetch(library_messages(), number, &text);
    std::string copy = text == nullptr ? "<none>" : text;
    ekdxfm(text);
    return copy;
  }
  static std::string taken(char *text) {
    std::string copy = text == nullptr ? "<none>" : text;
    ekdxfm(text);
    return copy;
  }
  static std::vector<std::string> taken(char **array, std::uint16_t count) {
    std::vector<std::string> out;
    for (std::uint16_t i = 0; i < count; ++i) out.push_back(taken(array[i]));
    ekdxfm(array);
    return out;
  }

  std::filesystem::path dir_;
};

}  // namespace dadoz::testing
