#include "platform/registry_text.h"

#include <vector>

#include "platform/profile_text.h"

namespace dadoz {
namespace {

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_fold(a[i]) != ascii_fold(b[i])) return false;
  return true;
}

// UTF-16LE code units to single bytes ("?" above 255); an odd last byte dropped.
std::string narrow_utf16(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() / 2);
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    unsigned unit = static_cast<unsigned char>(bytes[i]) |
                    (static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 1])) << 8);
    out.push_back(unit < 256 ? static_cast<char>(unit) : '?');
  }
  return out;
}

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 1;
    if (end < text.size() && text[end] == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
  }
  return lines;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A quoted text starting at s[0] == '"'; on success `s` is left after the
// closing quote.
bool quoted(std::string_view &s, std::string &out) {
  out.clear();
  for (std::size_t i = 1; i < s.size(); ++i) {
    char c = s[i];
    if (c == '"') {
      s.remove_prefix(i + 1);
      return true;
    }
    if (c == '\\' && i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"')) {
      out.push_back(s[++i]);
    } else {
      out.push_back(c);
    }
  }
  return false;
}

// Comma-separated hex pairs.
bool hex_bytes(std::string_view s, std::string &out) {
  out.clear();
  s = profile_trim(s);
  if (s.empty()) return true;
  std::size_t pos = 0;
  while (true) {
    while (pos < s.size() && profile_blank(s[pos])) ++pos;
    if (pos >= s.size()) return false;
    int hi = pos < s.size() ? hex_digit(s[pos]) : -1;
    int lo = pos + 1 < s.size() ? hex_digit(s[pos + 1]) : -1;
    if (hi < 0) return false;
    if (lo < 0) {  // a single digit
      out.push_back(static_cast<char>(hi));
      pos += 1;
    } else {
      out.push_back(static_cast<char>(hi * 16 + lo));
      pos += 2;
    }
    while (pos < s.size() && profile_blank(s[pos])) ++pos;
    if (pos == s.size()) return true;
    if (s[pos] != ',') return false;
    ++pos;
    while (pos < s.size() && profile_blank(s[pos])) ++pos;
    if (pos == s.size()) return true;  // a trailing comma
  }
}

void add_key(RegistryTree &tree, const std::string &path) {
  tree.keys[path];
  for (std::size_t cut = path.rfind('\\'); cut != std::string::npos;
       cut = path.rfind('\\', cut - 1)) {
    tree.keys[path.substr(0, cut)];
    if (cut == 0) break;
  }
}

void remove_key(RegistryTree &tree, const std::string &path) {
  if (path.empty()) return;
  tree.keys.erase(path);
  const std::string prefix = path + '\\';
  auto it = tree.keys.lower_bound(prefix);
  while (it != tree.keys.end() && it->first.compare(0, prefix.size(), prefix) == 0)
    it = tree.keys.erase(it);
}

}  // namespace

std::string RegistryTree::key_path(std::string_view path) {
  std::string out;
  std::size_t pos = 0;
  while (pos <= path.size()) {
    std::size_t end = path.find('\\', pos);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(pos, end - pos);
    if (!part.empty()) {
      if (!out.empty()) out.push_back('\\');
      out += ascii_lower(part);
    }
    pos = end + 1;
  }
  return out;
}

RegistryTree RegistryTree::parse(std::string_view text) {
  RegistryTree tree;
  tree.keys[""];
  std::string decoded;
  if (text.size() >= 2 && text[0] == '\xFF' && text[1] == '\xFE') {
    decoded = narrow_utf16(text.substr(2));
    text = decoded;
  } else if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") {
    text.remove_prefix(3);
  }
  std::vector<std::string_view> lines = split_lines(text);
  std::size_t i = 0;
  while (i < lines.size() && profile_trim(lines[i]).empty()) ++i;
  if (i == lines.size()) return tree;
  std::string_view first = profile_trim(lines[i]);
  bool version5;
  if (first == "REGEDIT4") {
    version5 = false;
  } else if (first == "Windows Registry Editor Version 5.00") {
    version5 = true;
  } else {
    return tree;
  }

  RegistryKeyData *current = nullptr;
  std::string name, data, joined;
  for (++i; i < lines.size(); ++i) {
    std::string_view line = profile_trim(lines[i]);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      current = nullptr;
      std::size_t close = line.rfind(']');
      if (close == std::string_view::npos) continue;
      std::string_view full = line.substr(1, close - 1);
      bool removing = !full.empty() && full.front() == '-';
      if (removing) full.remove_prefix(1);
      std::size_t slash = full.find('\\');
      std::string_view root = full.substr(0, slash);
      if (!same_name(root, "HKEY_LOCAL_MACHINE") && !same_name(root, "HKLM")) continue;
      std::string path =
          key_path(slash == std::string_view::npos ? std::string_view() : full.substr(slash + 1));
      if (removing) {
        remove_key(tree, path);
      } else {
        add_key(tree, path);
        current = &tree.keys[path];
      }
      continue;
    }

    // A value line; hex data may continue over lines ending in "\".
    joined.assign(line);
    while (!joined.empty() && joined.back() == '\\' && i + 1 < lines.size()) {
      joined.pop_back();
      joined += profile_trim(lines[++i]);
    }
    // A lone "\" before a blank line joins into nothing: no value line.
    if (current == nullptr || joined.empty()) continue;
    std::string_view s = joined;
    if (s.front() == '@') {
      name.clear();
      s.remove_prefix(1);
    } else if (s.front() == '"') {
      if (!quoted(s, name)) continue;
    } else {
      continue;
    }
    s = profile_trim(s);
    if (s.empty() || s.front() != '=') continue;
    s = profile_trim(s.substr(1));
    RegistryValue value;
    const std::string folded = ascii_lower(name);
    if (s == "-") {
      current->values.erase(folded);
      continue;
    }
    if (!s.empty() && s.front() == '"') {
      if (!quoted(s, data)) continue;
      value.type = 1;
      value.data = data;
      value.data.push_back('\0');
    } else if (s.size() > 6 && same_name(s.substr(0, 6), "dword:")) {
      std::string_view digits = profile_trim(s.substr(6));
      if (digits.empty() || digits.size() > 8) continue;
      std::uint32_t n = 0;
      bool ok = true;
      for (char c : digits) {
        int d = hex_digit(c);
        if (d < 0) ok = false;
        n = n * 16 + static_cast<std::uint32_t>(d < 0 ? 0 : d);
      }
      if (!ok) continue;
      value.type = 4;
      for (int b = 0; b < 4; ++b) value.data.push_back(static_cast<char>((n >> (8 * b)) & 0xFF));
    } else if (s.size() >= 4 && same_name(s.substr(0, 3), "hex")) {
      std::string_view rest = s.substr(3);
      std::uint32_t type = 3;
      if (rest.front() == '(') {
        std::size_t close = rest.find(')');
        if (close == std::string_view::npos || close == 1 || close > 9) continue;
        type = 0;
        bool ok = true;
        for (char c : rest.substr(1, close - 1)) {
          int d = hex_digit(c);
          if (d < 0) ok = false;
          type = type * 16 + static_cast<std::uint32_t>(d < 0 ? 0 : d);
        }
        if (!ok) continue;
        rest.remove_prefix(close + 1);
      }
      if (rest.empty() || rest.front() != ':') continue;
      if (!hex_bytes(rest.substr(1), data)) continue;
      value.type = type;
      const bool text = type == 1 || type == 2 || type == 7;
      value.data = (version5 && text) ? narrow_utf16(data) : data;
      // The single-byte registry call ends text it gives with a zero, also
      // when the stored bytes have none.
      if (text && !value.data.empty() && value.data.back() != '\0') value.data += '\0';
    } else {
      continue;
    }
    current->values[folded] = std::move(value);
  }
  return tree;
}

}  // namespace dadoz
