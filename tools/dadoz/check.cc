// dadoz check for the value-syntax files: the record scanner says where and
// why reading stops; the file function says how much of the file it loaded.
#include <iostream>

#include "cli.h"
#include "products/date.h"
#include "scan.h"

namespace dadoz_cli {

namespace {

// The file's line `n`, for showing where reading stopped.
std::string line_text(const std::string &path, std::uint32_t n) {
  std::string text;
  if (!read_text(path, &text)) return "";
  std::uint32_t line = 1;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\n') {
      if (line == n) {
        std::string s = text.substr(start, i - start);
        if (!s.empty() && s.back() == '\r') s.pop_back();
        return s;
      }
      ++line;
      start = i + 1;
    }
  }
  return "";
}

// How many records the library's own load keeps, or -1 when it refuses the
// file (a map with a record that does not fit anywhere).
long loaded_count(const std::string &path, const std::string &kind, std::int32_t platform) {
  char *err = nullptr;
  if (kind == "products") {
    ekdx_product *h = ekdxpl(path.c_str(), &err);
    ekdxfm(err);
    if (h == nullptr) return -1;
    // ekdxpln leaves out the ...instver products; count through the getters
    // instead is not possible by position, so count the listed ones.
    char **names = nullptr;
    std::uint16_t count = 0;
    ekdxpln(h, &names, &count, &err);
    ekdxfm(err);
    take_all(names, count);
    ekdxpr(h);
    return count;
  }
  if (kind == "map") {
    ekdx_map *h = ekdxml(path.c_str(), &err, platform);
    ekdxfm(err);
    if (h == nullptr) return -1;
    ekdxmr(h);
    return 0;
  }
  return registry_loaded_count(path);
}

bool ends_instver(const std::string &name) {
  return name.size() >= 7 && upper(name.substr(name.size() - 7)) == "INSTVER";
}

}  // namespace

int check_records(const Args &a, const std::string &kind) {
  const std::string &path = a.pos[0];
  std::string probe;
  if (!read_text(path, &probe)) return fail(kExitData, "cannot read " + path);
  const ScanResult scan = scan_file(path, kind, a.platform);
  if (!scan.opened) return fail(kExitData, "cannot read " + path);
  const char *unit = kind == "map" ? "component" : kind == "products" ? "product" : "entry";
  // "entry" makes "entries"; the others take an "s".
  auto units = [&](std::size_t n) {
    if (n == 1) return std::string(unit);
    return kind == "registry" ? std::string("entries") : std::string(unit) + "s";
  };
  long loaded = loaded_count(path, kind, a.platform);
  if (kind == "registry" && loaded == -2 && !scan.stopped) {
    // A registry file out of a registry's place is not loaded; the library
    // would keep the entries before the first whose date it cannot read.
    loaded = static_cast<long>(scan.records.size());
    for (std::size_t i = 0; i < scan.records.size(); ++i) {
      std::int64_t seconds = 0;
      if (!dadoz::date_parse(scan.records[i].values[7].text.c_str(), &seconds)) {
        loaded = static_cast<long>(i);
        break;
      }
    }
  }
  if (!scan.stopped) {
    if (kind == "registry" && loaded >= 0 &&
        static_cast<std::size_t>(loaded) < scan.records.size()) {
      // The scanner takes any string as the date; the library stops at the
      // first entry whose date it cannot read.
      const std::size_t k = static_cast<std::size_t>(loaded);
      const ScanRecord &r = scan.records[k];
      const ScanValue &date = r.values[7];
      std::int64_t seconds = 0;
      if (dadoz::date_parse(date.text.c_str(), &seconds)) {
        std::cout << path << ":" << r.line << ": reading stops at entry " << k + 1
                  << ": the scanner read " << scan.records.size()
                  << " entries but the library kept " << loaded << "\n";
      } else {
        std::cout << path << ":" << date.line << ": reading stops at entry " << k + 1
                  << " (starting on line " << r.line
                  << "): a date MM/DD/YY hh:mm:ss AM expected, the string \"" << date.text
                  << "\" found\n";
        const std::string shown = line_text(path, date.line);
        if (!shown.empty()) std::cout << "  " << date.line << " | " << shown << "\n";
      }
      std::cout << "  the library keeps the " << k << " " << units(k)
                << " before it and will not save the "
                << "file over\n";
      return kExitNotWhole;
    }
    if (kind == "products") {
      long listed = 0;
      for (const ScanRecord &r : scan.records) listed += ends_instver(r.values[1].text) ? 0 : 1;
      if (loaded >= 0 && loaded != listed) {
        std::cout << path << ": the scanner read " << scan.records.size()
                  << " products but the library kept " << loaded << "\n";
        return kExitNotWhole;
      }
    }
    if (kind == "map" && loaded == -1) {
      std::cout << path << ": the library does not load this map\n";
      return kExitNotWhole;
    }
    std::cout << path << ": whole file read: " << scan.records.size() << " "
              << units(scan.records.size());
    if (kind == "map") std::cout << " in " << scan.groups.size() << " groups";
    std::cout << "\n";
    return kExitOk;
  }
  std::cout << path << ":" << scan.line << ": reading stops at " << unit << " " << scan.record
            << " (starting on line " << scan.record_line << "): " << scan.expected << " expected, "
            << scan.token << " found\n";
  const std::string shown = line_text(path, scan.line);
  if (!shown.empty()) std::cout << "  " << scan.line << " | " << shown << "\n";
  if (kind == "map") {
    std::cout << "  a map with a record that does not fit is not loaded at all\n";
  } else {
    std::cout << "  the library keeps the " << scan.records.size() << " "
              << units(scan.records.size()) << " before it and will not save the file over\n";
  }
  return kExitNotWhole;
}

}  // namespace dadoz_cli
