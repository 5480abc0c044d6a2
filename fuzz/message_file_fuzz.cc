// Arbitrary bytes as a message file: opened, read into a full buffer and into
// a one-slot buffer (on-demand reading), and asked for a spread of numbers.
// Every lookup must give a terminated text of at most 121 characters; the
// dump of the compiler must not read outside the bytes either.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "messages/language.h"
#include "messages/message_compiler.h"
#include "messages/message_file.h"

namespace {

std::string scratch_path() {
  const char *tmp = std::getenv("TMPDIR");
  return std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/dadoz-msgfuzz-" +
         std::to_string(::getpid());
}

std::string scratch_directory() {
  const std::string dir = scratch_path();
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(scratch_path(), ignored);
  });
  return dir;
}

void check(dadoz::MessageFile *file, std::int32_t number) {
  const char *text = dadoz::message_text(file, number);
  if (text == nullptr || std::strlen(text) > dadoz::kMessageTextMax) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  static const std::string dir = scratch_directory();
  static const std::string path = dir + "/eknUS.MSB";
  {
    std::FILE *out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return 0;
    if (size != 0) std::fwrite(data, 1, size, out);
    std::fclose(out);
  }
  dadoz::LanguageSettings settings{};
  dadoz::language_settings_parse(dadoz::kDefaultLanguageSettings,
                                 sizeof dadoz::kDefaultLanguageSettings - 1, &settings);

  // Numbers to ask for: fixed ones and some taken from the input.
  std::vector<std::int32_t> numbers = {0, 1, 2, 255, 256, 2644, 65534, 65535, 65536, -1};
  for (std::size_t i = 0; i + 1 < size && numbers.size() < 40; i += 97) {
    numbers.push_back(data[i] | (data[i + 1] << 8));
  }

  for (int full = 1; full >= 0; --full) {
    dadoz::MessageFile file{};
    const std::size_t asked =
        dadoz::message_file_open(&file, dir.c_str(), "VEZIDIZ", "ekn", &settings);
    std::vector<unsigned char> buffer;
    if (asked != 0) {
      // Never more than the file could fill.
      if (asked > dadoz::kMessageBufferControl + (size / 512 + 1) * dadoz::kMessageSlotSize) {
        std::abort();
      }
      const std::size_t given =
          full ? asked : dadoz::kMessageBufferControl + dadoz::kMessageSlotSize;
      buffer.resize(given);
      dadoz::message_buffer_attach(&file, buffer.data(), given);
    }
    for (std::int32_t n : numbers) check(&file, n);
    for (std::int32_t n : numbers) check(&file, n);  // again, from the slots
    dadoz::message_file_close(&file);
  }

  std::string source;
  std::string error;
  dadoz::message_file_dump(data, size, "eknUS.MSB", &source, &error);
  return 0;
}
