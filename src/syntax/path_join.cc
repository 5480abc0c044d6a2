#include "syntax/path_join.h"

#include <cstring>

#include "platform/paths.h"
#include "runtime/alloc.h"

namespace dadoz {

namespace {

bool is_empty(const char *text) {
  return text == nullptr || text[0] == '\0';
}

bool is_single_dot(const char *text) {
  return text != nullptr && text[0] == '.' && text[1] == '\0';
}

// Appends to `out` when it is given, and only counts otherwise, so that the
// length and the joined text always agree.
struct Builder {
  char *out;
  std::size_t n = 0;
  char last = '\0';

  void put(const char *text) {
    if (is_empty(text)) return;
    std::size_t len = std::strlen(text);
    if (out != nullptr) std::memcpy(out + n, text, len);
    n += len;
    last = text[len - 1];
  }
  void put(char c) {
    if (out != nullptr) out[n] = c;
    ++n;
    last = c;
  }
};

std::size_t join(const char *first_dir, const char *second_dir, const char *base, const char *ext,
                 char *out) {
  Builder b{out};
  b.put(first_dir);
  if (!is_empty(first_dir) && (!is_empty(second_dir) || !is_empty(base) || !is_empty(ext)) &&
      b.last != '\\') {
    b.put('\\');
  }
  if (!is_single_dot(second_dir)) {
    b.put(second_dir);
    if (!is_empty(second_dir) && (!is_empty(base) || !is_empty(ext)) && b.last != '\\' &&
        b.last != ':') {
      b.put('\\');
    }
  }
  b.put(base);
  if (!is_empty(ext)) {
    b.put('.');
    b.put(ext);
  }
  if (out != nullptr) out[b.n] = '\0';
  return b.n;
}

}  // namespace

std::size_t path_join_length(const char *first_dir, const char *second_dir, const char *base,
                             const char *ext) {
  return join(first_dir, second_dir, base, ext, nullptr);
}

char *path_join(const char *first_dir, const char *second_dir, const char *base, const char *ext) {
  std::size_t length = path_join_length(first_dir, second_dir, base, ext);
  char *out = static_cast<char *>(mem_alloc(length + 1));
  if (out == nullptr) return nullptr;
  join(first_dir, second_dir, base, ext, out);
  return out;
}

char *path_join(const PathParts &parts) {
  return path_join(parts.first_dir.c_str(), parts.second_dir.c_str(), parts.base.c_str(),
                   parts.ext.c_str());
}

bool path_parts_copy(const PathParts &parts, char *copies[4], char **full_name) {
  const std::string *texts[4] = {&parts.first_dir, &parts.second_dir, &parts.base, &parts.ext};
  for (int i = 0; i < 4; ++i) {
    copies[i] = static_cast<char *>(mem_alloc(texts[i]->size() + 1));
    if (copies[i] == nullptr) return false;
    std::memcpy(copies[i], texts[i]->c_str(), texts[i]->size() + 1);
  }
  *full_name = path_join(copies[0], copies[1], copies[2], copies[3]);
  return *full_name != nullptr;
}

bool path_parts_empty(const char *first_dir, const char *second_dir, const char *base,
                      const char *ext) {
  return is_empty(first_dir) && is_empty(second_dir) && is_empty(base) && is_empty(ext);
}

bool path_parts_empty(const PathParts &parts) {
  return parts.first_dir.empty() && parts.second_dir.empty() && parts.base.empty() &&
         parts.ext.empty();
}

}  // namespace dadoz
