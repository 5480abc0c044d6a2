#include "platform/paths.h"

#include <array>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "runtime/word_bytes.h"

namespace dadoz {
namespace {

// Where the parts of a path lie: [0, dir_end) is the directory (in the
// first part when `absolute`), [base_start, dot or end) the base name,
// (dot, end) the extension.
struct Split {
  bool absolute = false;
  std::size_t dir_end = 0;
  std::size_t base_start = 0;
  std::size_t dot = 0;  // == length when there is no extension
  std::size_t length = 0;
};

Split locate(const char *path) noexcept {
  Split s;
  const std::size_t n = std::strlen(path);
  s.length = n;
  s.dot = n;
  // A path starting with "\" is absolute from its first character, even
  // with a ":" second.
  bool drive = n >= 2 && path[0] != '\\' && path[1] == ':';
  s.absolute = path[0] == '\\' || (drive && n >= 3 && path[2] == '\\');
  std::size_t i = 0;
  std::size_t first_sep = n;  // the leading separator of an absolute path
  bool have_sep = false;
  if (drive) {
    i = 2;
    if (!s.absolute) {
      // A drive-relative path: the drive and colon are its directory.
      s.dir_end = 2;
      s.base_start = 2;
      have_sep = true;
    }
  }
  if (s.absolute) first_sep = drive ? 2 : 0;
  std::size_t last_sep = n;
  for (; i < n; ++i) {
    char c = path[i];
    if (c == '\\') {
      last_sep = i;
      have_sep = true;
      s.base_start = i + 1;
      s.dir_end = i;
      s.dot = n;
    } else if (c == '.' && path[i + 1] != '.' && path[i + 1] != '\\') {
      s.dot = i;
    }
  }
  if (!have_sep) {
    s.dir_end = 0;
    s.base_start = 0;
  } else if (last_sep != n) {
    // The root separator alone, or a final separator, belongs to the directory.
    if (last_sep == first_sep || last_sep + 1 == n) s.dir_end = last_sep + 1;
  }
  if (s.dot < s.base_start) s.dot = n;
  return s;
}

void copy_range(char *dst, const char *src, std::size_t from, std::size_t to) noexcept {
  if (dst == nullptr) return;
  std::size_t len = to > from ? to - from : 0;
  if (len) std::memcpy(dst, src + from, len);
  dst[len] = '\0';
}

}  // namespace

void path_split(const char *path, char *first_dir, char *second_dir, char *base,
                char *ext) noexcept {
  if (path == nullptr || path[0] == '\0') {
    for (char *p : {first_dir, second_dir, base, ext})
      if (p) p[0] = '\0';
    return;
  }
  Split s = locate(path);
  copy_range(s.absolute ? first_dir : second_dir, path, 0, s.dir_end);
  copy_range(s.absolute ? second_dir : first_dir, path, 0, 0);
  copy_range(base, path, s.base_start, s.dot);
  copy_range(ext, path, s.dot < s.length ? s.dot + 1 : s.length, s.length);
}

PathParts path_split(const char *path) {
  PathParts parts;
  if (path == nullptr || path[0] == '\0') return parts;
  Split s = locate(path);
  std::string dir(path, s.dir_end);
  (s.absolute ? parts.first_dir : parts.second_dir) = std::move(dir);
  parts.base.assign(path + s.base_start, s.dot - s.base_start);
  if (s.dot < s.length) parts.ext.assign(path + s.dot + 1, s.length - s.dot - 1);
  return parts;
}

namespace {

// True when the joined parts of `path`, split into `base` and `ext`, would
// name another file than `path` for its final dot.
bool loses_final_dot(const char *path, std::size_t base_length, const char *ext) noexcept {
#ifdef _WIN32
  static_cast<void>(path);
  static_cast<void>(base_length);
  static_cast<void>(ext);
  return false;
#else
  if (path == nullptr || base_length == 0 || ext == nullptr || ext[0] != '\0') return false;
  const std::size_t length = std::strlen(path);
  return length > 0 && path[length - 1] == '.';
#endif
}

}  // namespace

void path_keep_final_dot(const char *path, char *base, const char *ext) noexcept {
  if (base == nullptr) return;
  const std::size_t length = std::strlen(base);
  if (!loses_final_dot(path, length, ext)) return;
  base[length] = '.';
  base[length + 1] = '\0';
}

void path_keep_final_dot(const char *path, PathParts *parts) {
  if (loses_final_dot(path, parts->base.size(), parts->ext.c_str())) parts->base.push_back('.');
}

namespace {

// What path_normalise makes of each byte.
constexpr std::array<unsigned char, 256> make_normalised() {
  std::array<unsigned char, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = static_cast<unsigned char>(c);
  table['/'] = '\\';
  for (int c = 'a'; c <= 'z'; ++c) table[c] = static_cast<unsigned char>(c - 'a' + 'A');
  return table;
}

constexpr std::array<unsigned char, 256> kNormalised = make_normalised();

// path_normalise on eight bytes at once: a to z lose bit 0x20, "/" becomes
// a backslash, every other byte stays. Applying it twice changes nothing.
inline std::uint64_t normalise_word(std::uint64_t w) noexcept {
  w ^= bytes_between(w, 'a', 'z') >> 2;
  return w ^ ((bytes_equal(w, '/') >> 7) * ('/' ^ '\\'));
}

// path_normalise sixteen bytes at a time, for a text of 16 bytes or more,
// where SSE2 is there (kSixteens). As below, the last block, which may
// overlap the one before it, is read first and stored last.
#if defined(__SSE2__)
constexpr bool kSixteens = true;

inline __m128i normalise_block(__m128i bytes) noexcept {
  const __m128i lower = _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8('a' - 1)),
                                      _mm_cmpgt_epi8(_mm_set1_epi8('z' + 1), bytes));
  const __m128i slash = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('/'));
  bytes = _mm_xor_si128(bytes, _mm_and_si128(lower, _mm_set1_epi8(0x20)));
  return _mm_xor_si128(bytes, _mm_and_si128(slash, _mm_set1_epi8('/' ^ '\\')));
}

void normalise_sixteens(char *text, std::size_t length) noexcept {
  auto *at = reinterpret_cast<__m128i *>(text);
  auto *last_at = reinterpret_cast<__m128i *>(text + length - 16);
  const __m128i last = normalise_block(_mm_loadu_si128(last_at));
  for (std::size_t i = 0; length - i >= 16; i += 16, ++at) {
    _mm_storeu_si128(at, normalise_block(_mm_loadu_si128(at)));
  }
  _mm_storeu_si128(last_at, last);
}
#else
constexpr bool kSixteens = false;
void normalise_sixteens(char *, std::size_t) noexcept {}
#endif

}  // namespace

void path_normalise(char *text) noexcept {
  if (text == nullptr) return;
  const std::size_t length = std::strlen(text);
  // Eight bytes at a time. The last word, which may overlap the one before
  // it, is read first and stored last: read after the stores, it would wait
  // for bytes the processor cannot hand over from its store buffer. (A
  // normalised byte stays as it is, so the overlap stores the same bytes.)
  if (kSixteens && length >= 16) {
    normalise_sixteens(text, length);
  } else if (length >= 8) {
    const std::uint64_t last = normalise_word(load_word(text + length - 8));
    for (std::size_t i = 0; length - i >= 8; i += 8) {
      store_word(text + i, normalise_word(load_word(text + i)));
    }
    store_word(text + length - 8, last);
  } else {
    for (std::size_t i = 0; i < length; ++i) {
      text[i] = static_cast<char>(kNormalised[static_cast<unsigned char>(text[i])]);
    }
  }
  // The text ends after the last character that is not a space, a tab or
  // a line feed.
  std::size_t kept = length;
  while (kept != 0 && (text[kept - 1] == ' ' || text[kept - 1] == '\t' || text[kept - 1] == '\n')) {
    --kept;
  }
  text[kept] = '\0';
}

void path_volume(const char *path, char *out) noexcept {
  if (out == nullptr) return;
  if (path == nullptr) {
    out[0] = '\0';
    return;
  }
  const char *colon = std::strchr(path, ':');
  if (colon == nullptr) {
    std::strcpy(out, path);
    return;
  }
  std::size_t len = static_cast<std::size_t>(colon - path) + 1;
  std::memcpy(out, path, len);
  out[len] = '\\';
  out[len + 1] = '\0';
}

std::string path_volume(const char *path) {
  if (path == nullptr) return {};
  const char *colon = std::strchr(path, ':');
  if (colon == nullptr) return path;
  std::string out(path, static_cast<std::size_t>(colon - path) + 1);
  out.push_back('\\');
  return out;
}

}  // namespace dadoz
