// What the benchmark files share: the sizes, the generated files in a
// temporary directory, the random order of item indexes, and the names
// under which results are collected for the ratio table.
//
// Names: "baseline/read/<kind>/<n>", "load/<kind>/<n>", "save/<kind>/<n>",
// "change/<kind>/<n>" (load, change one item, save), "item/<kind>/<op>/<n>",
// "keys/<kind>/<n>", "tokens/<kind>/<n>", "message/lookup".
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "generate.h"

namespace dadoz::bench {

inline constexpr std::size_t kSizes[] = {1000, 10000, 65000};

// The file kinds: "map", "product", "registry", "release", "overlay".
const Generated &generated(const std::string &kind, std::size_t items);

// The generated file of that kind and size, written on first use.
const std::string &data_path(const std::string &kind, std::size_t items);

// A scratch path in the temporary directory.
std::string scratch_path(const std::string &name);

// A fixed pseudo-random permutation of 0 .. n-1.
const std::vector<std::uint32_t> &random_order(std::size_t n);

std::string result_name(const std::string &group, const std::string &kind, std::size_t items);

// Registration, one function per benchmark file.
void register_baseline_benchmarks();
void register_file_benchmarks();
void register_item_benchmarks();
void register_syntax_benchmarks();
void register_message_benchmarks();

// Peak heap of one load of each kind and size, for the memory table.
struct PeakFigure {
  std::string kind;
  std::size_t items;
  std::size_t file_bytes;
  std::size_t peak_bytes;
};
std::vector<PeakFigure> measure_load_peaks();

}  // namespace dadoz::bench
