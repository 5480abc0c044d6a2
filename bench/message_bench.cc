// Message lookups with the whole message file in memory, against a plain
// binary search over as many sorted numbers.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "harness.h"
#include "messages/language.h"
#include "messages/message_file.h"

namespace dadoz::bench {

namespace {

// The message numbers of the message source, in a fixed random order.
std::vector<std::int32_t> message_numbers() {
  std::vector<std::int32_t> numbers;
  std::FILE *f = std::fopen(DADOZ_SOURCE_DIR "/data/messages/ekn_us.msg", "r");
  // An empty list stands for a source that could not be opened; lookup() reports it as an error.
  if (f == nullptr) return numbers;
  char line[512];
  while (std::fgets(line, sizeof line, f) != nullptr) {
    // Only lines that begin with a digit count. std::atoi stops at the first character after the
    // number.
    if (line[0] >= '0' && line[0] <= '9') numbers.push_back(std::atoi(line));
  }
  std::fclose(f);
  const std::vector<std::uint32_t> &order = random_order(numbers.size());
  std::vector<std::int32_t> shuffled;
  for (std::uint32_t i : order) shuffled.push_back(numbers[i]);
  return shuffled;
}

void lookup(benchmark::State &state) {
  const std::vector<std::int32_t> numbers = message_numbers();
  LanguageSettings settings{};
  // The empty test comes first, so the settings are parsed only when there are numbers to look up.
  // The size leaves out the terminating null.
  if (numbers.empty() ||
      language_settings_parse(kDefaultLanguageSettings, sizeof kDefaultLanguageSettings - 1,
                              &settings) != 0) {
    state.SkipWithError("no message source");
    return;
  }
  static MessageFile file;
  // The object is static and this function may be called repeatedly, so what the last call left is
  // cleared.
  std::memset(&file, 0, sizeof file);
  const std::size_t size =
      message_file_open(&file, DADOZ_BUILD_DIR "/share/dadoz", "VEZIDIZ", "ekn", &settings);
  if (size == 0) {
    state.SkipWithError("no message file");
    return;
  }
  void *buffer = std::malloc(size);
  message_buffer_attach(&file, buffer, size);
  // No return is needed: after an error the loop below runs no iterations, and the file and buffer
  // are still released.
  if (file.state != kMessageFileInMemory) state.SkipWithError("message file not in memory");
  std::size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(message_text(&file, numbers[next]));
    if (++next == numbers.size()) next = 0;
  }
  // Closed before its buffer is freed, because the file was attached to that memory.
  message_file_close(&file);
  std::free(buffer);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

// Searches for the same numbers in the same random order as lookup(), so the two figures differ
// only by what a message lookup costs beyond a binary search.
void baseline(benchmark::State &state) {
  std::vector<std::int32_t> numbers = message_numbers();
  std::vector<std::int32_t> sorted = numbers;
  std::sort(sorted.begin(), sorted.end());
  std::size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::lower_bound(sorted.begin(), sorted.end(), numbers[next]));
    if (++next == numbers.size()) next = 0;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

}  // namespace

void register_message_benchmarks() {
  benchmark::RegisterBenchmark("message/lookup", lookup)->UseRealTime();
  benchmark::RegisterBenchmark("message/baseline", baseline)->UseRealTime();
}

}  // namespace dadoz::bench
