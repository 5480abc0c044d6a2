#include "json.h"

#include <cmath>
#include <cstdio>

namespace dadoz_cli {

const Json *Json::get(const std::string &key) const {
  for (const auto &m : members) {
    if (m.first == key) return &m.second;
  }
  return nullptr;
}

Json *Json::find(const std::string &key) {
  for (auto &m : members) {
    if (m.first == key) return &m.second;
  }
  return nullptr;
}

namespace {

struct Parser {
  const std::string &s;
  std::size_t i = 0;
  std::string error;

  bool fail(const std::string &what) {
    if (error.empty()) {
      int line = 1;
      for (std::size_t k = 0; k < i && k < s.size(); ++k) line += s[k] == '\n';
      error = "line " + std::to_string(line) + ": " + what;
    }
    return false;
  }
  void blanks() {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
  }
  bool word(const char *w) {
    std::size_t n = std::char_traits<char>::length(w);
    if (s.compare(i, n, w) != 0) return false;
    i += n;
    return true;
  }
  static int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }
  bool string(std::string *out) {
    ++i;  // the opening quote
    while (i < s.size() && s[i] != '"') {
      unsigned char c = static_cast<unsigned char>(s[i]);
      if (c < 0x20) return fail("control character in a string");
      if (c != '\\') {
        out->push_back(static_cast<char>(c));
        ++i;
        continue;
      }
      if (++i >= s.size()) break;
      char e = s[i++];
      switch (e) {
        case '"':
          out->push_back('"');
          break;
        case '\\':
          out->push_back('\\');
          break;
        case '/':
          out->push_back('/');
          break;
        case 'b':
          out->push_back('\b');
          break;
        case 'f':
          out->push_back('\f');
          break;
        case 'n':
          out->push_back('\n');
          break;
        case 'r':
          out->push_back('\r');
          break;
        case 't':
          out->push_back('\t');
          break;
        case 'u': {
          unsigned v = 0;
          for (int k = 0; k < 4; ++k) {
            int h = i < s.size() ? hex(s[i]) : -1;
            if (h < 0) return fail("bad \\u escape");
            v = v * 16 + static_cast<unsigned>(h);
            ++i;
          }
          if (v > 0xFF) return fail("\\u escape above \\u00ff (texts are bytes)");
          // The files' texts end at a zero byte; one here would cut the text.
          if (v == 0) return fail("\\u0000 in a string (a text cannot hold a zero byte)");
          out->push_back(static_cast<char>(v));
          break;
        }
        default:
          return fail("bad escape in a string");
      }
    }
    if (i >= s.size()) return fail("unterminated string");
    ++i;
    return true;
  }
  bool value(Json *out, int depth) {
    if (depth > 64) return fail("nested too deeply");
    blanks();
    if (i >= s.size()) return fail("value expected");
    char c = s[i];
    if (c == '{') {
      *out = Json::object();
      ++i;
      blanks();
      if (i < s.size() && s[i] == '}') {
        ++i;
        return true;
      }
      for (;;) {
        blanks();
        if (i >= s.size() || s[i] != '"') return fail("member name expected");
        std::string key;
        if (!string(&key)) return false;
        // Which of two would count is a guess either way (get() finds the
        // first, a person editing the file may mean the last).
        if (out->get(key) != nullptr) return fail("member \"" + key + "\" given twice");
        blanks();
        if (i >= s.size() || s[i] != ':') return fail("\":\" expected");
        ++i;
        Json v;
        if (!value(&v, depth + 1)) return false;
        out->members.emplace_back(std::move(key), std::move(v));
        blanks();
        if (i < s.size() && s[i] == ',') {
          ++i;
          continue;
        }
        if (i < s.size() && s[i] == '}') {
          ++i;
          return true;
        }
        return fail("\",\" or \"}\" expected");
      }
    }
    if (c == '[') {
      *out = Json::array();
      ++i;
      blanks();
      if (i < s.size() && s[i] == ']') {
        ++i;
        return true;
      }
      for (;;) {
        Json v;
        if (!value(&v, depth + 1)) return false;
        out->items.push_back(std::move(v));
        blanks();
        if (i < s.size() && s[i] == ',') {
          ++i;
          continue;
        }
        if (i < s.size() && s[i] == ']') {
          ++i;
          return true;
        }
        return fail("\",\" or \"]\" expected");
      }
    }
    if (c == '"') {
      *out = Json::of(std::string());
      return string(&out->text);
    }
    if (word("true")) {
      *out = Json::of(true);
      return true;
    }
    if (word("false")) {
      *out = Json::of(false);
      return true;
    }
    if (word("null")) {
      *out = Json();
      return true;
    }
    if (c == '-' || (c >= '0' && c <= '9')) {
      std::size_t start = i;
      if (s[i] == '-') ++i;
      while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == '.' || s[i] == 'e' ||
                              s[i] == 'E' || s[i] == '+' || s[i] == '-'))
        ++i;
      std::string digits = s.substr(start, i - start);
      char *end = nullptr;
      double v = std::strtod(digits.c_str(), &end);
      if (end == nullptr || *end != '\0') return fail("bad number");
      *out = Json::of(v);
      return true;
    }
    return fail("unexpected character");
  }
};

void write_string(std::string *out, const std::string &t) {
  out->push_back('"');
  for (unsigned char c : t) {
    switch (c) {
      case '"':
        *out += "\\\"";
        break;
      case '\\':
        *out += "\\\\";
        break;
      case '\n':
        *out += "\\n";
        break;
      case '\r':
        *out += "\\r";
        break;
      case '\t':
        *out += "\\t";
        break;
      default:
        if (c < 0x20 || c >= 0x7F) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          *out += buf;
        } else {
          out->push_back(static_cast<char>(c));
        }
    }
  }
  out->push_back('"');
}

// Arrays of scalars stay on one line; everything else is indented.
bool flat(const Json &v) {
  if (v.type != Json::Type::array) return false;
  for (const Json &item : v.items) {
    if (item.type == Json::Type::array || item.type == Json::Type::object) return false;
  }
  return true;
}

void write_value(std::string *out, const Json &v, int indent) {
  const std::string pad(static_cast<std::size_t>(indent) * 2, ' ');
  switch (v.type) {
    case Json::Type::null:
      *out += "null";
      break;
    case Json::Type::boolean:
      *out += v.boolean ? "true" : "false";
      break;
    case Json::Type::number: {
      char buf[32];
      if (std::floor(v.number) == v.number && std::fabs(v.number) < 1e15) {
        std::snprintf(buf, sizeof buf, "%.0f", v.number);
      } else {
        std::snprintf(buf, sizeof buf, "%.17g", v.number);
      }
      *out += buf;
      break;
    }
    case Json::Type::string:
      write_string(out, v.text);
      break;
    case Json::Type::array:
      if (v.items.empty()) {
        *out += "[]";
      } else if (flat(v)) {
        *out += "[";
        for (std::size_t k = 0; k < v.items.size(); ++k) {
          if (k) *out += ", ";
          write_value(out, v.items[k], indent + 1);
        }
        *out += "]";
      } else {
        *out += "[\n";
        for (std::size_t k = 0; k < v.items.size(); ++k) {
          *out += pad + "  ";
          write_value(out, v.items[k], indent + 1);
          *out += k + 1 < v.items.size() ? ",\n" : "\n";
        }
        *out += pad + "]";
      }
      break;
    case Json::Type::object:
      if (v.members.empty()) {
        *out += "{}";
        break;
      }
      *out += "{\n";
      for (std::size_t k = 0; k < v.members.size(); ++k) {
        *out += pad + "  ";
        write_string(out, v.members[k].first);
        *out += ": ";
        write_value(out, v.members[k].second, indent + 1);
        *out += k + 1 < v.members.size() ? ",\n" : "\n";
      }
      *out += pad + "}";
      break;
  }
}

}  // namespace

bool json_parse(const std::string &text, Json *out, std::string *error) {
  Parser p{text, 0, {}};
  if (!p.value(out, 0)) {
    *error = p.error;
    return false;
  }
  p.blanks();
  if (p.i != text.size()) {
    p.fail("text after the document");
    *error = p.error;
    return false;
  }
  return true;
}

std::string json_write(const Json &value) {
  std::string out;
  write_value(&out, value, 0);
  out += "\n";
  return out;
}

}  // namespace dadoz_cli
