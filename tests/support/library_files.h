// Helpers of the tests that drive a file family through the public header:
// files written and read back byte for byte, paths in the library's form,
// and the texts and arrays the library hands out.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dadoz.h"
#include "frame/message_context.h"

namespace dadoz::testing {

// The expected contents of a file the library wrote: its line ends are the
// system's.
inline std::string with_system_line_ends(std::string text) {
#ifdef _WIN32
  std::string result;
  for (char c : text) {
    if (c == '\n') result += '\r';
    result += c;
  }
  return result;
#else
  return text;
#endif
}

inline std::string read_file(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void write_file(const std::filesystem::path &path, const std::string &text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// The library's path form of a native path.
inline std::string win(const std::filesystem::path &path) {
  std::string text = path.string();
  for (char &c : text) {
    if (c == '/') c = '\\';
  }
  return text;
}

// Takes over a text the library handed out; "<null>" for none.
inline std::string take(char *text) {
  std::string copy = text == nullptr ? "<null>" : text;
  ekdxfm(text);
  return copy;
}

// Takes over an array of texts the library handed out.
inline std::vector<std::string> take_array(char **array, std::uint16_t count) {
  std::vector<std::string> result;
  for (std::uint16_t i = 0; i < count; ++i) result.push_back(take(array[i]));
  ekdxfm(array);
  return result;
}

// The error text the library gives for a message number (null while no
// message file is open).
inline std::string message_text(std::int32_t number) {
  char *text = nullptr;
  set_error_text(number, &text);
  return take(text);
}

}  // namespace dadoz::testing
