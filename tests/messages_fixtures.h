// Helpers for the message-file tests: message files compiled from small
// sources into temporary directories, a clean environment for the file
// search, and a working directory changed for one test.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "config_fixtures.h"
#include "messages/message_compiler.h"

namespace dadoz::testing {

// The image compiled from `source` (a message source text).
inline std::vector<unsigned char> compile_source(const std::string &source,
                                                 std::size_t per_block = 0) {
  MessageSource parsed;
  std::string error;
  EXPECT_TRUE(message_source_parse(source, &parsed, &error)) << error;
  std::vector<unsigned char> image;
  EXPECT_TRUE(message_file_build(parsed, per_block, &image, &error)) << error;
  return image;
}

inline void write_bytes(const std::filesystem::path &path, const std::vector<unsigned char> &data) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(data.data()), static_cast<std::streamsize>(data.size()));
}

inline std::string read_text(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The variables the message search and the language settings read, unset.
class MessageEnvironment {
 public:
  MessageEnvironment() {
    for (const char *name : {"VEZIDIZ", "UTILITY_MSG", "ZANTOR_HOME", "ZANTOR_DBS", "NLS_LANG",
                             "DADOZ_REGISTRY", "DADOZ_PLATFORM"}) {
      env.unset(name);
    }
  }
  EnvGuard env;
};

// Changes the working directory until the end of the scope.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::filesystem::path &to)
      : saved_(std::filesystem::current_path()) {
    std::filesystem::current_path(to);
  }
  ~WorkingDirectory() { std::filesystem::current_path(saved_); }

 private:
  std::filesystem::path saved_;
};

// Several messages with numbers from `first` in steps of `step`; message n's
// text is "text n".
inline std::string numbered_source(int count, int first = 1, int step = 1) {
  std::string source = ".charset WE8ISO8859P1\n";
  for (int i = 0; i < count; ++i) {
    const int n = first + i * step;
    source += std::to_string(n) + " text " + std::to_string(n) + "\n";
  }
  return source;
}

}  // namespace dadoz::testing
