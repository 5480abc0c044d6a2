// The record scanner of the value-syntax files (products, maps, registries):
// walks a file with the library's own lexer and token stream and compares
// each token with the record layout of its kind, keeping every value's text
// and line. `check` reports from it where and why reading stops; `export`
// takes from it the values that the C interface has no getter for (the
// volume of a product, the system component and the order of a map's
// components).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dadoz_cli {

struct ScanValue {
  char kind = 0;                  // 'n' number, 'a' name, 's' string, 'b' boolean, 'l' list
  std::string text;               // the value as held (strings without quotes)
  std::vector<std::string> list;  // a reference list's names
  std::uint32_t line = 0;
};

struct ScanRecord {
  std::uint32_t line = 0;  // where its first token starts
  std::string group;       // maps: the group it belongs to
  std::vector<ScanValue> values;
};

struct ScanGroup {
  std::string name;
  std::uint32_t line = 0;
};

struct ScanResult {
  bool opened = false;     // false: the file could not be read at all
  bool stopped = false;    // a record does not fit
  std::uint32_t line = 0;  // where the misfit token starts
  std::string token;       // the misfit token, as a person would read it
  std::string expected;    // what the layout wanted there
  std::size_t record = 0;  // number of the record that does not fit, from 1
  std::uint32_t record_line = 0;
  std::vector<ScanRecord> records;
  std::vector<ScanGroup> groups;  // maps
};

// `kind` is "products", "map" or "registry"; `platform` is the map's
// platform code (912, 615, 176: six system values; 21: four; 0: as the
// running system's code; others: two).
// Needs the library to be set up (ekdxin).
ScanResult scan_file(const std::string &path, const std::string &kind, std::int32_t platform);

// export, which needs the whole file: kExitOk when the scan read all of it;
// else the exit code after saying why not (`not_whole`: what such a file
// does, "is not wholly readable").
int scan_whole(const std::string &path, const ScanResult &scan, const char *not_whole);

// import, when the file written from the JSON does not read back as it
// should: the exit code after saying where reading stopped (`record`: what a
// record is, "product").
int not_read_back(const std::string &json_path, const char *record, const ScanResult &scan);

}  // namespace dadoz_cli
