// Generated data files of a given number of items, for the benchmarks.
#pragma once

#include <cstddef>
#include <string>

namespace dadoz::bench {

// A generated file: its text, and how many items and keys it holds.
struct Generated {
  std::string text;
  std::size_t items = 0;
  std::size_t keys = 0;  // section-and-key files: the key lines
};

// Item names, the same ones the generators write: "Prod000042" ...
std::string product_name(std::size_t i);
std::string group_name(std::size_t i);
std::string release_name(std::size_t i);
std::string package_section(std::size_t i);
std::string overlay_name(std::size_t i);
std::string entry_name(std::size_t i);

// Components per group of a generated map; the first of each group has the
// subgroup "exe".
inline constexpr std::size_t kComponentsPerGroup = 5;
// Packages per release of a generated release file.
inline constexpr std::size_t kPackagesPerRelease = 10;

// A product file of `items` products, one record a line.
Generated make_product_file(std::size_t items);

// A map file (full layout) of `items` components in groups of
// kComponentsPerGroup.
Generated make_map_file(std::size_t items);

// A registry file of `items` entries, each referring to the two before it.
Generated make_registry_file(std::size_t items);

// A release file of `items` packages, listed kPackagesPerRelease to a release.
Generated make_release_file(std::size_t items);

// An overlay file of `items` overlays, each covering three products.
Generated make_overlay_file(std::size_t items);

// Writes `text` to `path`; false on failure.
bool write_file(const std::string &path, const std::string &text);

}  // namespace dadoz::bench
