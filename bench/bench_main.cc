// The benchmark program: generates the files, runs the measurements, then
// prints the ratio table (every figure against a baseline of the same run).
//
//   dadoz_bench [--no-peaks] [--benchmark_filter=REGEX] [other Google Benchmark flags]
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "dadoz.h"
#include "harness.h"

namespace dadoz::bench {

namespace {

// Set once in main, before any benchmark runs. scratch_path builds every file path from it, so no
// path may be asked for earlier, and main deletes the whole tree at the end.
std::string g_directory;

// Zero stands for a figure the benchmark did not report; ns_per_item relies on this to tell a
// missing item rate.
struct Result {
  double ns_per_iteration = 0;
  double bytes_per_second = 0;
  double items_per_second = 0;
};
std::map<std::string, Result> g_results;

// Passes everything on to the console and keeps the figures by name.
class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &run : runs) {
      // Aggregates such as mean and median, and runs that ended in an error, leave no entry, so
      // the tables below see them as not measured.
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      Result r;
      // The adjusted time is in the run's own unit, and the multiplier is that unit's count per
      // second. For microseconds the factor is 1e9 / 1e6 = 1000, so 12.5 becomes 12500 ns.
      r.ns_per_iteration =
          run.GetAdjustedRealTime() * (1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit));
      if (auto it = run.counters.find("bytes_per_second"); it != run.counters.end()) {
        r.bytes_per_second = it->second.value;
      }
      if (auto it = run.counters.find("items_per_second"); it != run.counters.end()) {
        r.items_per_second = it->second.value;
      }
      // With --benchmark_repetitions the fastest repetition is kept: on a
      // shared machine the other work only ever adds time.
      auto [it, fresh] = g_results.try_emplace(run.run_name.function_name, r);
      // The whole Result is replaced, not just the time, so the rates and the time in an entry
      // come from the same repetition.
      if (!fresh && r.ns_per_iteration < it->second.ns_per_iteration) it->second = r;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

// The pointer leads into g_results and stays good because entries are never erased. Null means the
// benchmark was filtered out or failed, and each table decides what to do then.
const Result *find(const std::string &name) {
  auto it = g_results.find(name);
  return it == g_results.end() ? nullptr : &it->second;
}

// A rate of 250 million items per second gives 4 ns. A missing result or one without an item rate
// gives 0, which print_item_table also uses as its guard against dividing by zero.
double ns_per_item(const Result *r) {
  return r != nullptr && r->items_per_second > 0 ? 1e9 / r->items_per_second : 0;
}

void print_throughput_table() {
  std::printf(
      "\nLoads and saves: MB/s, and the ratio to the baseline (read the file, count its "
      "lines) measured in this run\n");
  std::printf(
      "(save and load-change-save also against a durable write of the same bytes: "
      "write, sync, rename, sync the directory)\n");
  std::printf("%-9s %-6s %6s %9s %9s %6s %9s %9s %6s %6s %9s %6s %6s\n", "kind", "items", "MB",
              "read MB/s", "load MB/s", "ratio", "writeMB/s", "save MB/s", "ratio", "/write",
              "l-c-s MB/s", "ratio", "/write");
  for (const char *kind : {"map", "product", "registry"}) {
    for (std::size_t n : kSizes) {
      const Result *base = find(result_name("baseline/read", kind, n));
      const Result *load = find(result_name("load", kind, n));
      // A row needs both the baseline and the load. The save, change and write results may be
      // missing, and their columns then print 0.
      if (base == nullptr || load == nullptr) continue;
      const Result *save = find(result_name("save", kind, n));
      const Result *change = find(result_name("change", kind, n));
      const Result *write = find(result_name("baseline/write", kind, n));
      const double b = base->bytes_per_second / 1e6;
      auto mb = [](const Result *r) { return r != nullptr ? r->bytes_per_second / 1e6 : 0.0; };
      // Falls back to 1 so that the two divisions by w stay defined when the durable write was not
      // measured; the /write columns then hold plain MB/s.
      const double w = mb(write) > 0 ? mb(write) : 1;
      std::printf("%-9s %-6zu %6.2f %9.0f %9.1f %6.3f %9.1f %9.1f %6.3f %6.3f %9.1f %6.3f %6.3f\n",
                  kind, n, static_cast<double>(generated(kind, n).text.size()) / 1e6, b, mb(load),
                  mb(load) / b, mb(write), mb(save), mb(save) / b, mb(save) / w, mb(change),
                  mb(change) / b, mb(change) / w);
    }
  }
}

void print_item_table() {
  std::printf(
      "\nPer-item operations: ns per item at each size, and the ratio of the 65000 cost "
      "to the 1000 cost\n");
  std::printf("%-9s %-26s %10s %10s %10s %7s\n", "kind", "operation", "1000", "10000", "65000",
              "ratio");
  std::map<std::string, bool> seen;
  for (const auto &[name, result] : g_results) {
    if (name.rfind("item/", 0) != 0) continue;
    // For "item/map/<op>/1000" the stem is "item/map/<op>"; dropping the five characters of
    // "item/" and splitting at the first slash gives the kind and the operation, which may itself
    // contain slashes.
    const std::string stem = name.substr(0, name.rfind('/'));
    // A stem turns up once for each size that ran, but its row already covers all sizes, so only
    // the first one prints.
    if (seen[stem]) continue;
    seen[stem] = true;
    const std::string rest = stem.substr(5);
    const std::string kind = rest.substr(0, rest.find('/'));
    const std::string op = rest.substr(rest.find('/') + 1);
    double cost[3];
    // The array length, the loop bound and the column titles all assume the three entries of
    // kSizes in their present order; a change to kSizes must be made here too.
    for (int i = 0; i < 3; ++i) cost[i] = ns_per_item(find(stem + "/" + std::to_string(kSizes[i])));
    // A ratio near 1 means the cost per item does not grow with the file. It prints 0 when the
    // smallest size has no figure.
    std::printf("%-9s %-26s %10.1f %10.1f %10.1f %7.2f\n", kind.c_str(), op.c_str(), cost[0],
                cost[1], cost[2], cost[0] > 0 ? cost[2] / cost[0] : 0.0);
  }
}

void print_key_table() {
  std::printf(
      "\nRelease-list and overlay loads: keys per second (million), one parse per "
      "file\n");
  std::printf("%-9s %-8s %9s %11s %11s %7s\n", "kind", "items", "keys", "Mkeys/s", "MB/s", "ratio");
  for (const char *kind : {"release", "overlay"}) {
    for (std::size_t n : kSizes) {
      const Result *keys = find(result_name("keys", kind, n));
      const Result *base = find(result_name("baseline/read", kind, n));
      if (keys == nullptr || base == nullptr) continue;
      const Generated &g = generated(kind, n);
      const double seconds = keys->ns_per_iteration / 1e9;
      // Worked out from the time of one load: a file of 5,000,000 bytes parsed in 10 ms gives 500
      // MB/s.
      const double mbs = static_cast<double>(g.text.size()) / seconds / 1e6;
      std::printf("%-9s %-8zu %9zu %11.2f %11.1f %7.3f\n", kind, n, g.keys,
                  keys->items_per_second / 1e6, mbs, mbs / (base->bytes_per_second / 1e6));
    }
  }
}

void print_other_table() {
  std::printf("\nReading tokens (the token stream over a whole file) against the baseline\n");
  std::printf("%-9s %-8s %11s %10s %7s\n", "kind", "items", "Mtokens/s", "MB/s", "ratio");
  for (const char *kind : {"map", "product", "registry"}) {
    for (std::size_t n : kSizes) {
      const Result *t = find(result_name("tokens", kind, n));
      const Result *base = find(result_name("baseline/read", kind, n));
      if (t == nullptr || base == nullptr) continue;
      std::printf("%-9s %-8zu %11.2f %10.1f %7.3f\n", kind, n, t->items_per_second / 1e6,
                  t->bytes_per_second / 1e6, t->bytes_per_second / base->bytes_per_second);
    }
  }
  if (const Result *m = find("message/lookup")) {
    const Result *base = find("message/baseline");
    std::printf("\nMessage lookup from memory: %.2f ns per lookup", ns_per_item(m));
    if (base != nullptr) {
      std::printf(" (a binary search over the same count of sorted numbers: %.2f ns)",
                  ns_per_item(base));
    }
    std::printf("\n");
  }
}

void print_peak_table() {
  // These loads run here, after the timed benchmarks. The list is empty when the heap meter is not
  // available, and then not even the heading is printed.
  std::vector<PeakFigure> peaks = measure_load_peaks();
  if (peaks.empty()) return;
  std::printf("\nPeak heap of one load, against the file's size\n");
  std::printf("%-9s %-8s %10s %10s %7s\n", "kind", "items", "file KB", "peak KB", "ratio");
  for (const PeakFigure &p : peaks) {
    std::printf("%-9s %-8zu %10.0f %10.0f %7.2f\n", p.kind.c_str(), p.items,
                static_cast<double>(p.file_bytes) / 1e3, static_cast<double>(p.peak_bytes) / 1e3,
                static_cast<double>(p.peak_bytes) / static_cast<double>(p.file_bytes));
  }
}

}  // namespace

// Registration and the table lookups must both build names here, since a result is found only by
// an exact match. With an empty group it also makes the cache keys below, such as "/map/1000".
std::string result_name(const std::string &group, const std::string &kind, std::size_t items) {
  return group + "/" + kind + "/" + std::to_string(items);
}

// Each text is made once and kept until exit behind its own pointer, so callers may hold the
// reference while other kinds are added. Any kind not named in the branches gets an overlay file,
// so a new kind needs a branch of its own.
const Generated &generated(const std::string &kind, std::size_t items) {
  static std::map<std::string, std::unique_ptr<Generated>> cache;
  std::unique_ptr<Generated> &slot = cache[result_name("", kind, items)];
  if (!slot) {
    Generated g;
    if (kind == "map")
      g = make_map_file(items);
    else if (kind == "product")
      g = make_product_file(items);
    else if (kind == "registry")
      g = make_registry_file(items);
    else if (kind == "release")
      g = make_release_file(items);
    else
      g = make_overlay_file(items);
    slot = std::make_unique<Generated>(std::move(g));
  }
  return *slot;
}

const std::string &data_path(const std::string &kind, std::size_t items) {
  static std::map<std::string, std::string> paths;
  std::string &path = paths[result_name("", kind, items)];
  // An empty path marks a file not yet written. Later calls return the same file, so benchmarks
  // that change a file work on a scratch copy instead.
  if (path.empty()) {
    path = scratch_path(kind + "_" + std::to_string(items));
    if (!write_file(path, generated(kind, items).text)) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      std::exit(1);
    }
    // Dated an hour back, as a file is that was not written just now: the
    // library hashes the content of a file changed in the last two seconds
    // (its change check cannot trust the time then), a second pass over the
    // file that a load of a file at rest does not make.
    std::error_code ignored;
    std::filesystem::last_write_time(
        path, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1), ignored);
  }
  return path;
}

// Every file lies in the directory a registry loader looks in, with the
// extension of a registry file (the other loaders take any name).
std::string scratch_path(const std::string &name) {
  // registry_load takes this path apart again, counting on the directory level and on an extension
  // of four characters, so the two must change together.
  return g_directory + "/VEZIDIZ/" + name + ".RGS";
}

const std::vector<std::uint32_t> &random_order(std::size_t n) {
  static std::map<std::size_t, std::vector<std::uint32_t>> orders;
  std::vector<std::uint32_t> &order = orders[n];
  if (order.empty()) {
    order.resize(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = static_cast<std::uint32_t>(i);
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    // A Fisher-Yates shuffle: position i swaps with one of 0 .. i, itself included, so every index
    // stays in the list exactly once. The fixed seed gives the same order in every run, and n must
    // be at least 1 because n - 1 is unsigned.
    for (std::size_t i = n - 1; i > 0; --i) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      std::swap(order[i], order[state % (i + 1)]);
    }
  }
  return order;
}

}  // namespace dadoz::bench

int main(int argc, char **argv) {
  using namespace dadoz::bench;
  const char *tmp = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset. mkdtemp overwrites the X characters in place, so g_directory
  // may be taken from the pattern only after the call.
  std::string pattern =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/dadoz-bench-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  g_directory = pattern;
  // Needed before the first file is written, because write_file does not create directories.
  std::filesystem::create_directory(g_directory + "/VEZIDIZ");
  if (ekdxin() != 0) {
    std::fprintf(stderr, "ekdxin failed\n");
    return 1;
  }

  register_baseline_benchmarks();
  register_file_benchmarks();
  register_item_benchmarks();
  register_syntax_benchmarks();
  register_message_benchmarks();

  // --no-peaks: leave out the peak-heap loads (for profiling one benchmark).
  bool peaks = true;
  for (int i = 1; i < argc; ++i) {
    // The flag is taken out before the benchmark library sees the arguments, as it would be
    // reported as unrecognized. With three arguments, the third moves into the second place and
    // argc becomes 2.
    if (std::string(argv[i]) == "--no-peaks") {
      peaks = false;
      for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
      --argc;
      break;
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  print_throughput_table();
  print_item_table();
  print_key_table();
  print_other_table();
  if (peaks) print_peak_table();

  // Comes after the peak table, which still loads files through the library; the directory goes
  // last because those loads read from it.
  ekdxds();
  std::error_code ignored;
  std::filesystem::remove_all(g_directory, ignored);
  return 0;
}
