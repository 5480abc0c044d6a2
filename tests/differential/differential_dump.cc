// Reads a corpus of profile files or registry export files through the
// platform layer and prints what every query of the corpus's query list
// gives. Built for Windows the answers come from the system
// (GetPrivateProfileStringA, RegOpenKeyExA/RegQueryValueExA on the imported
// files); built elsewhere from our own readers. Both must print the same.
//
//   differential_dump profile DIR [EXPECTED]
//   differential_dump registry DIR [EXPECTED]
//
// DIR holds the corpus (*.ini or *.reg) and queries.txt. With EXPECTED the
// output is compared with that file instead of printed: every line that
// differs is shown and the exit code is 1.
//
// Registry corpus files each keep to their own key
// HKEY_LOCAL_MACHINE\SOFTWARE\DadozDiff\<file name without extension>, so
// that all of them can be imported into one Windows registry.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "platform/profile.h"
#include "platform/registry.h"
#include "support/env_guard.h"

namespace fs = std::filesystem;

namespace {

std::string read_all(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Bytes as printable text: \xHH for anything outside printable ASCII, and
// for "\" and "|".
std::string shown(const std::string &bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7f && c != '\\' && c != '|') {
      out += static_cast<char>(c);
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return out;
}

// The query field: "\xHH" escapes decoded; "~" is null.
std::optional<std::string> field(const std::string &text) {
  if (text == "~") return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
      out += static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::vector<std::vector<std::string>> queries(const fs::path &dir) {
  std::vector<std::vector<std::string>> out;
  std::istringstream in(read_all(dir / "queries.txt"));
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
      std::size_t bar = line.find('|', start);
      fields.push_back(line.substr(start, bar - start));
      if (bar == std::string::npos) break;
      start = bar + 1;
    }
    out.push_back(fields);
  }
  return out;
}

std::vector<fs::path> corpus(const fs::path &dir, const std::string &extension) {
  std::vector<fs::path> files;
  for (const auto &entry : fs::directory_iterator(dir))
    if (entry.path().extension() == extension) files.push_back(entry.path());
  std::sort(files.begin(), files.end(),
            [](const fs::path &a, const fs::path &b) { return a.filename() < b.filename(); });
  return files;
}

// The library's (Windows) form of a path of this system.
std::string windows_form(const fs::path &path) {
  std::string text = path.string();
  std::replace(text.begin(), text.end(), '/', '\\');
  return text;
}

const char *or_null(const std::optional<std::string> &text) {
  return text ? text->c_str() : nullptr;
}

std::string join(const std::vector<std::string> &items) {
  std::string out;
  for (const std::string &item : items) out += "[" + shown(item) + "]";
  return out;
}

void dump_profiles(const fs::path &dir, std::ostream &out) {
  const auto asked = queries(dir);
  for (const fs::path &file : corpus(dir, ".ini")) {
    const std::string name = windows_form(file);
    out << "== " << file.filename().string() << "\n";
    for (const auto &q : asked) {
      if (q.size() != 4) {
        out << "bad query line\n";
        continue;
      }
      const std::optional<std::string> section = field(q[0]), key = field(q[1]),
                                       fallback = field(q[3]);
      const std::uint32_t size = static_cast<std::uint32_t>(std::stoul(q[2]));
      std::string buffer(size + 8, '#');
      const std::uint32_t got = dadoz::profile_string(
          or_null(section), or_null(key), or_null(fallback), buffer.data(), size, name.c_str());
      // The count's bytes and the zero after them. (A list ends in a second
      // zero; of a cut list, Wine's call leaves that last byte untouched.)
      const std::size_t seen = std::min<std::size_t>(size, got + 1);
      out << q[0] << "|" << q[1] << "|" << q[2] << "|" << q[3] << " -> " << got << " \""
          << shown(buffer.substr(0, seen)) << "\"\n";
      // The whole-value readers the library's loaders use.
      if (!section) {
        out << "  sections " << join(dadoz::profile_sections(name.c_str())) << "\n";
      } else if (!key) {
        out << "  keys " << join(dadoz::profile_keys(name.c_str(), section->c_str())) << "\n";
      } else {
        std::optional<std::string> value =
            dadoz::profile_value(name.c_str(), section->c_str(), key->c_str());
        out << "  value " << (value ? "\"" + shown(*value) + "\"" : "(missing)") << "\n";
      }
    }
  }
}

void dump_registries(const fs::path &dir, std::ostream &out) {
  const auto asked = queries(dir);
  for (const fs::path &file : corpus(dir, ".reg")) {
    out << "== " << file.filename().string() << "\n";
#ifndef _WIN32
    // Elsewhere the registry is the export file itself; on Windows every
    // corpus file has been imported into the system's registry.
    dadoz::testing::EnvGuard env;
    env.set("DADOZ_REGISTRY", file.string());
#endif
    const std::string root = "Software\\DadozDiff\\" + file.stem().string();
    for (const auto &q : asked) {
      if (q.size() != 3) {
        out << "bad query line\n";
        continue;
      }
      const std::optional<std::string> subkey = field(q[0]), value = field(q[1]);
      const std::string key_path = root + (subkey && !subkey->empty() ? "\\" + *subkey : "");
      const std::uint32_t size = static_cast<std::uint32_t>(std::stoul(q[2]));
      out << q[0] << "|" << q[1] << "|" << q[2] << " -> ";
      dadoz::RegKey *key = nullptr;
      dadoz::RegStatus opened = dadoz::registry_open(key_path.c_str(), &key);
      if (opened != dadoz::reg_ok) {
        out << "open " << opened << "\n";
        continue;
      }
      std::string buffer(size + 8, '#');
      std::uint32_t type = 0xffffffffu, got = size;
      // A size of 0 asks for the size only (no buffer).
      dadoz::RegStatus status = dadoz::registry_query(key, or_null(value), &type,
                                                      size == 0 ? nullptr : buffer.data(), &got);
      dadoz::registry_close(key);
      out << "query " << status;
      if (status == dadoz::reg_ok || status == dadoz::reg_more_data)
        out << " type " << type << " size " << got;
      if (status == dadoz::reg_ok && size > 0)
        out << " \"" << shown(buffer.substr(0, std::min(got, size))) << "\"";
      out << "\n";
    }
  }
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s profile|registry DIR [EXPECTED]\n", argv[0]);
    return 2;
  }
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);  // the same line ends everywhere
#endif
  const std::string mode = argv[1];
  std::ostringstream out;
  if (mode == "profile") {
    dump_profiles(argv[2], out);
  } else if (mode == "registry") {
    dump_registries(argv[2], out);
  } else {
    std::fprintf(stderr, "unknown corpus kind %s\n", argv[1]);
    return 2;
  }
  if (argc < 4) {
    std::fwrite(out.str().data(), 1, out.str().size(), stdout);
    return 0;
  }
  // Compare line by line with the expected output, naming the file each
  // differing line belongs to.
  std::istringstream got(out.str()), expected(read_all(argv[3]));
  std::string a, b, file;
  int differences = 0, line = 0;
  for (;;) {
    const bool more_got = static_cast<bool>(std::getline(got, a));
    const bool more_expected = static_cast<bool>(std::getline(expected, b));
    if (!more_got && !more_expected) break;
    ++line;
    if (!b.empty() && b.back() == '\r') b.pop_back();
    if (more_expected && b.rfind("== ", 0) == 0) file = b.substr(3);
    if (!more_got || !more_expected || a != b) {
      ++differences;
      std::printf("%s, line %d:\n  expected: %s\n  got:      %s\n", file.c_str(), line,
                  more_expected ? b.c_str() : "(nothing)", more_got ? a.c_str() : "(nothing)");
    }
  }
  std::printf("%d lines agree, %d differ\n", line - differences, differences);
  return differences == 0 ? 0 : 1;
}
