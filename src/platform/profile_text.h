// Text helpers of the profile and registry-export parsers: the blanks
// around keys and values, and ASCII letter case.
#pragma once

#include <string>
#include <string_view>

namespace dadoz {

inline bool profile_blank(char c) {
  return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

// `s` without the blanks at either end.
inline std::string_view profile_trim(std::string_view s) {
  while (!s.empty() && profile_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && profile_blank(s.back())) s.remove_suffix(1);
  return s;
}

inline char ascii_fold(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// `s` with its ASCII capitals made small.
inline std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char &c : out) c = ascii_fold(c);
  return out;
}

}  // namespace dadoz
