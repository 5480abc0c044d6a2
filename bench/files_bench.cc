// Whole-file figures: the baseline (read the file into memory and count its
// lines), loads, saves, and load-change-save of the table files; loads of the
// section-and-key files in keys per second; the peak heap of a load.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "families.h"
#include "harness.h"
#include "heap_meter.h"
#include "platform/profile.h"
#include "runtime/cell.h"

namespace dadoz::bench {

namespace {

constexpr const char *kAllKinds[] = {"map", "product", "registry", "release", "overlay"};

bool family_known(const std::string &kind) {
  for (const FileFamily &f : table_families()) {
    if (f.kind == kind) return true;
  }
  for (const FileFamily &f : section_families()) {
    if (f.kind == kind) return true;
  }
  return false;
}

// Reads the whole file into a new buffer and counts its lines.
std::size_t read_and_count_lines(const char *path) {
  std::FILE *f = std::fopen(path, "rb");
  if (f == nullptr) return 0;
  std::fseek(f, 0, SEEK_END);
  const long size = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  char *buffer = static_cast<char *>(std::malloc(static_cast<std::size_t>(size) + 1));
  const std::size_t got = std::fread(buffer, 1, static_cast<std::size_t>(size), f);
  std::fclose(f);
  const std::size_t lines = static_cast<std::size_t>(std::count(buffer, buffer + got, '\n'));
  std::free(buffer);
  return lines;
}

void baseline_read(benchmark::State &state, std::string kind, std::size_t n) {
  const std::string &path = data_path(kind, n);
  const std::size_t size = generated(kind, n).text.size();
  for (auto _ : state) benchmark::DoNotOptimize(read_and_count_lines(path.c_str()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

// Writes the text as a save commits a file: a new file beside the target,
// written, synced, renamed over the target, and the directory synced.
bool write_durably(const std::string &target, const std::string &text) {
  const std::string temp = target + ".new";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
            ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
  const std::string dir = target.substr(0, target.rfind('/'));
  const int dfd = ::open(dir.c_str(), O_RDONLY);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return ok;
}

void baseline_write(benchmark::State &state, std::string kind, std::size_t n) {
  const std::string target = scratch_path("baseline_" + kind + "_" + std::to_string(n));
  const std::string &text = generated(kind, n).text;
  for (auto _ : state) {
    if (!write_durably(target, text)) {
      state.SkipWithError("write failed");
      break;
    }
  }
  std::remove(target.c_str());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void load(benchmark::State &state, const FileFamily *family, std::size_t n, bool keys) {
  const std::string &path = data_path(family->kind, n);
  const Generated &g = generated(family->kind, n);
  for (auto _ : state) {
    void *handle = family->load(path.c_str());
    state.PauseTiming();
    if (handle == nullptr) {
      state.SkipWithError("load failed");
      break;
    }
    family->release(handle);
    // The reader of section-and-key files keeps its parse of a file while
    // the file is unchanged; every load measured here parses the file, as
    // the first load of a file does.
    profile_cache_clear();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * g.text.size()));
  if (keys) state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * g.keys));
}

// Saves a copy of the file after changing one item before each save.
void save(benchmark::State &state, const FileFamily *family, std::size_t n) {
  const std::string path = scratch_path("save_" + family->kind + "_" + std::to_string(n));
  write_file(path, generated(family->kind, n).text);
  void *handle = family->load(path.c_str());
  if (handle == nullptr) {
    state.SkipWithError("load failed");
    return;
  }
  const std::vector<std::uint32_t> &order = random_order(n);
  std::size_t next = 0;
  for (auto _ : state) {
    if (!family->change(handle, order[next++ % n]) || family->save(handle) != 0) {
      state.SkipWithError("save failed");
      break;
    }
  }
  family->release(handle);
  std::remove(path.c_str());
  state.SetBytesProcessed(
      static_cast<std::int64_t>(state.iterations() * generated(family->kind, n).text.size()));
}

// Load, change one item, save, release: the whole edit of one value.
void load_change_save(benchmark::State &state, const FileFamily *family, std::size_t n) {
  const std::string path = scratch_path("change_" + family->kind + "_" + std::to_string(n));
  write_file(path, generated(family->kind, n).text);
  const std::vector<std::uint32_t> &order = random_order(n);
  std::size_t next = 0;
  for (auto _ : state) {
    void *handle = family->load(path.c_str());
    if (handle == nullptr || !family->change(handle, order[next++ % n]) ||
        family->save(handle) != 0) {
      state.SkipWithError("load, change or save failed");
      if (handle != nullptr) family->release(handle);
      break;
    }
    family->release(handle);
  }
  std::remove(path.c_str());
  state.SetBytesProcessed(
      static_cast<std::int64_t>(state.iterations() * generated(family->kind, n).text.size()));
}

}  // namespace

void register_baseline_benchmarks() {
  for (const char *kind : kAllKinds) {
    if (!family_known(kind)) continue;
    for (std::size_t n : kSizes) {
      benchmark::RegisterBenchmark(result_name("baseline/read", kind, n).c_str(), baseline_read,
                                   std::string(kind), n)
          ->Unit(benchmark::kMicrosecond)
          ->UseRealTime();
      if (std::string(kind) == "release" || std::string(kind) == "overlay") continue;
      benchmark::RegisterBenchmark(result_name("baseline/write", kind, n).c_str(), baseline_write,
                                   std::string(kind), n)
          ->Unit(benchmark::kMicrosecond)
          ->UseRealTime();
    }
  }
}

void register_file_benchmarks() {
  for (const FileFamily &f : table_families()) {
    for (std::size_t n : kSizes) {
      benchmark::RegisterBenchmark(result_name("load", f.kind, n).c_str(), load, &f, n, false)
          ->Unit(benchmark::kMicrosecond)
          ->UseRealTime();
      benchmark::RegisterBenchmark(result_name("save", f.kind, n).c_str(), save, &f, n)
          ->Unit(benchmark::kMicrosecond)
          ->UseRealTime();
      benchmark::RegisterBenchmark(result_name("change", f.kind, n).c_str(), load_change_save, &f,
                                   n)
          ->Unit(benchmark::kMicrosecond)
          ->UseRealTime();
    }
  }
  for (const FileFamily &f : section_families()) {
    for (std::size_t n : kSizes) {
      benchmark::RegisterBenchmark(result_name("keys", f.kind, n).c_str(), load, &f, n, true)
          ->Unit(benchmark::kMicrosecond)
          ->UseRealTime();
    }
  }
}

std::vector<PeakFigure> measure_load_peaks() {
  std::vector<PeakFigure> figures;
  if (!heap_meter_available()) return figures;
  std::vector<const FileFamily *> families;
  for (const FileFamily &f : table_families()) families.push_back(&f);
  for (const FileFamily &f : section_families()) families.push_back(&f);
  for (const FileFamily *f : families) {
    for (std::size_t n : kSizes) {
      const std::string &path = data_path(f->kind, n);
      profile_cache_clear();
      // The arena chunks kept from earlier loads would hide part of what
      // this load takes.
      cell_spare_chunks_release();
      heap_count_begin();
      void *handle = f->load(path.c_str());
      const std::size_t peak = heap_count_end();
      if (handle != nullptr) f->release(handle);
      figures.push_back({f->kind, n, generated(f->kind, n).text.size(), peak});
    }
  }
  return figures;
}

}  // namespace dadoz::bench
