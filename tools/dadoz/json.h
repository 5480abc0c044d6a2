// A small JSON value with a reader and a pretty writer, enough for the
// tool's export and import forms. Texts are byte strings: the writer gives
// bytes 0x80 to 0xFF as \u0080 to \u00ff and the reader takes such escapes
// back to single bytes, so every byte string survives a round trip. The reader
// refuses \u0000: the files' texts end at a zero byte. It also refuses an
// object that gives a member twice.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace dadoz_cli {

struct JsonMember;

struct Json {
  enum class Type { null, boolean, number, string, array, object };
  Type type = Type::null;
  bool boolean = false;
  double number = 0;
  std::string text;
  std::vector<Json> items;          // array
  std::vector<JsonMember> members;  // object, in order

  // Defined below, where a member is a complete type.
  Json();
  ~Json();
  Json(const Json &);
  Json(Json &&) noexcept;
  Json &operator=(const Json &);
  Json &operator=(Json &&) noexcept;

  static Json null_value() { return Json(); }
  static Json of(bool b) {
    Json j;
    j.type = Type::boolean;
    j.boolean = b;
    return j;
  }
  static Json of(double n) {
    Json j;
    j.type = Type::number;
    j.number = n;
    return j;
  }
  static Json of(const std::string &s) {
    Json j;
    j.type = Type::string;
    j.text = s;
    return j;
  }
  static Json of(const char *s) { return of(std::string(s)); }
  static Json array() {
    Json j;
    j.type = Type::array;
    return j;
  }
  static Json object() {
    Json j;
    j.type = Type::object;
    return j;
  }

  Json &add(const std::string &key, Json value);
  // The member of that key, or null.
  Json *find(const std::string &key);
  void push(Json value) { items.push_back(std::move(value)); }
  // The member of that key, or null.
  const Json *get(const std::string &key) const;
};

// One member of an object: its key and its value.
struct JsonMember {
  JsonMember(std::string key, Json value) : first(std::move(key)), second(std::move(value)) {}
  std::string first;
  Json second;
};

inline Json::Json() = default;
inline Json::~Json() = default;
inline Json::Json(const Json &) = default;
inline Json::Json(Json &&) noexcept = default;
inline Json &Json::operator=(const Json &) = default;
inline Json &Json::operator=(Json &&) noexcept = default;

inline Json &Json::add(const std::string &key, Json value) {
  members.emplace_back(key, std::move(value));
  return members.back().second;
}

// Parses a whole document. False with a message naming the line on error.
bool json_parse(const std::string &text, Json *out, std::string *error);

// The document, indented by two spaces, ending with a line end.
std::string json_write(const Json &value);

}  // namespace dadoz_cli
