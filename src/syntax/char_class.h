// Character classes of the value syntax.
#pragma once

#include <array>
#include <cstdint>

namespace dadoz {

namespace char_class_detail {

constexpr std::array<bool, 256> make_delimiters() {
  std::array<bool, 256> table{};
  for (int c : {9, 10, 13}) table[c] = true;
  for (int c = 32; c <= 35; ++c) table[c] = true;    // space ! " #
  for (int c = 38; c <= 47; ++c) table[c] = true;    // & ' ( ) * + , - . /
  for (int c = 58; c <= 62; ++c) table[c] = true;    // : ; < = >
  for (int c : {91, 93, 94}) table[c] = true;        // [ ] ^
  for (int c = 123; c <= 125; ++c) table[c] = true;  // { | }
  return table;
}

inline constexpr std::array<bool, 256> kDelimiters = make_delimiters();

constexpr std::array<bool, 256> make_name_chars() {
  std::array<bool, 256> table{};
  for (int c = 'a'; c <= 'z'; ++c) table[c] = true;
  for (int c = 'A'; c <= 'Z'; ++c) table[c] = true;
  for (int c = '0'; c <= '9'; ++c) table[c] = true;
  table['_'] = true;
  return table;
}

inline constexpr std::array<bool, 256> kNameChars = make_name_chars();

}  // namespace char_class_detail

// A character that ends a number, a name or a quoted symbol without being
// part of it. Letters, digits, "_", "$", "%", "?", "@", "\", "`", "~", the
// other control characters and every byte from 128 up are not delimiters.
constexpr bool is_delimiter(unsigned char c) {
  return char_class_detail::kDelimiters[c];
}

constexpr bool is_digit(unsigned char c) {
  return c >= '0' && c <= '9';
}

constexpr bool is_letter(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A character that starts a name.
constexpr bool is_name_start(unsigned char c) {
  return is_letter(c) || c == '_';
}

// A character that continues a name.
constexpr bool is_name_char(unsigned char c) {
  return char_class_detail::kNameChars[c];
}

// Skipped between tokens.
constexpr bool is_blank(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace dadoz
