// Parses arbitrary bytes as a profile file and reads from it through every
// path of the reader, checking the buffer contract on the way.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/profile.h"
#include "platform/profile_format.h"

namespace {

// Aborts instead of using assert, so the checks also hold in builds that define NDEBUG.
void check(bool ok) {
  if (!ok) std::abort();
}

void read_into(const dadoz::Profile &profile, const char *section, const char *key,
               std::uint32_t size) {
  // One extra byte past the size passed on serves as a guard. With size 7 the buffer has 8 bytes
  // and index 7 must keep its fill value.
  std::string buffer(size + 1, '\x55');
  std::uint32_t got =
      dadoz::profile_string_in(profile, section, key, "dflt  ", buffer.data(), size);
  check(buffer[size] == '\x55');  // nothing written past the buffer
  if (size == 0) {
    check(got == 0);
    return;
  }
  // The returned length leaves out the terminator, so it stays below size: with size 1 it must be
  // 0 and the single byte is the terminator.
  check(got < size);
  check(buffer[got] == '\0');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char *>(data), size);
  const dadoz::Profile profile = dadoz::Profile::parse(text);
  for (const std::string &section : profile.sections()) {
    check(profile.find(section) != nullptr);
    for (const std::string &key : profile.keys(section)) {
      std::optional<std::string> whole = profile.value(section, key);
      for (std::uint32_t n : {0u, 1u, 2u, 7u, 1024u})
        read_into(profile, section.c_str(), key.c_str(), n);
      // Only a value without zero bytes can be compared as a C string. The buffer is an exact fit:
      // "abc" gets 4 bytes and must come back whole with length 3.
      if (whole && whole->find('\0') == std::string::npos) {
        std::string buffer(whole->size() + 1, '\0');
        std::uint32_t got =
            dadoz::profile_string_in(profile, section.c_str(), key.c_str(), "", buffer.data(),
                                     static_cast<std::uint32_t>(buffer.size()));
        check(got == whole->size());
        check(std::memcmp(buffer.data(), whole->data(), got) == 0);
      }
    }
    for (std::uint32_t n : {1u, 2u, 3u, 16u}) read_into(profile, section.c_str(), nullptr, n);
  }
  for (std::uint32_t n : {1u, 2u, 5u, 64u}) read_into(profile, nullptr, nullptr, n);
  // This pair is asked for whether or not the input holds it.
  read_into(profile, "General", "RELEASE", 1024);
  return 0;
}
