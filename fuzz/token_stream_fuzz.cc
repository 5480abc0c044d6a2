// Arbitrary bytes as a data file, read through the token stream with
// push-backs chosen by the input, and every string (and the raw input)
// through the %NAME% expansion.
//
// The first byte steers: bit 0 pads the file past the in-memory limit so it
// is streamed, the rest seeds the push-back pattern and the expansion limit.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/paths.h"
#include "runtime/runtime.h"
#include "syntax/expand.h"
#include "syntax/input_file.h"
#include "syntax/token.h"
#include "syntax/token_stream.h"

using namespace dadoz;

namespace {

std::string g_native;  // the file each input is written to
PathParts g_parts;     // its parts, in the library's form

void bind(Context *cx, Namespace *ns, const char *name, Value value) {
  String *atom = namespace_intern(cx, ns, string_new(cx, name));
  if (atom == nullptr || !namespace_bind(cx, ns, atom, value)) value_release(cx, value);
}

void expand_all(Context *cx, Namespace *ns, const char *text, std::uint16_t limit) {
  std::vector<char> out(static_cast<std::size_t>(limit) + 2);
  std::int32_t rc = expand_references(cx, ns, text, out.data(), limit);
  if (rc != 0 && rc != 3 && rc != 4 && rc != 5) std::abort();
  std::size_t length = std::strlen(out.data());
  if (length > static_cast<std::size_t>(limit) + 1) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  std::string pattern = (std::filesystem::temp_directory_path() / "tsfuzz-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  g_native = pattern + "/input.map";
  std::string windows = g_native;
  for (char &c : windows) {
    if (c == '/') c = '\\';
  }
  g_parts = path_split(windows.c_str());
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(g_native).parent_path(), ignored);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t steer = data[0];
  ++data;
  --size;

  FILE *file = std::fopen(g_native.c_str(), "wb");
  if (file == nullptr) return 0;
  std::fwrite(data, 1, size, file);
  if ((steer & 1) != 0 && size < kInputBufferLimit) {
    std::string pad(kInputBufferLimit - size, ' ');
    std::fwrite(pad.data(), 1, pad.size(), file);
  }
  std::fclose(file);

  Context *cx = context_create();
  Namespace *ns = namespace_create(cx, nullptr, kNamespaceBuckets);
  SymbolTable *quoted = symtab_create(cx, kQuotedSymbolBuckets);
  bind(cx, ns, "HOME", string_new(cx, "C:\\HOME"));
  bind(cx, ns, "N", number_new(cx, 1234));
  bind(cx, ns, "B", give_type(cx, ValueType::Boolean, value_true(), true));
  bind(cx, ns, "P", string_new(cx, "%HOME%"));

  const std::uint16_t limit = static_cast<std::uint16_t>((steer >> 1) * 9);
  std::uint32_t rng = 0x9E3779B9u ^ steer;
  auto next_random = [&rng] {
    rng ^= rng << 13;
    rng ^= rng >> 17;
    rng ^= rng << 5;
    return rng;
  };

  TokenStream *stream = token_stream_open(cx, quoted, ns, g_parts);
  if (stream != nullptr) {
    std::unordered_set<Value> owned;  // number and string tokens, released once at the end
    for (int steps = 0; steps < 200000; ++steps) {
      Value token = token_next(cx, stream);
      if (token_is_none(cx, token)) break;
      if (token_is_number(cx, token) || token_is_string(cx, token)) {
        if (owned.insert(token).second && token_is_string(cx, token)) {
          const char *text = string_text(cx, static_cast<String *>(unbox(token)));
          expand_all(cx, ns, text, 1024);
          expand_all(cx, ns, text, limit);
        }
      }
      std::uint32_t r = next_random();
      if (token_is_end(cx, token)) {
        // Back over the end a few times, then stop.
        if ((r & 3) != 0 && steps < 100000) {
          for (std::uint32_t k = (r >> 2) & 7; k > 0; --k) token_push_back(cx, stream);
          continue;
        }
        break;
      }
      if ((r & 7) == 0) {
        for (std::uint32_t k = (r >> 3) & 3; k > 0; --k) token_push_back(cx, stream);
      }
    }
    (void)token_stream_line(stream);
    (void)token_stream_token_line(stream);
    for (Value token : owned) token_release(cx, token);
    token_stream_close(cx, stream);
  }

  // The raw bytes as one text.
  std::string text(reinterpret_cast<const char *>(data), size);
  expand_all(cx, ns, text.c_str(), 1024);
  expand_all(cx, ns, text.c_str(), limit);

  namespace_release(cx, ns, string_release_value, value_release);
  symtab_release(cx, quoted, string_release_value);
  context_release(cx);
  return 0;
}
