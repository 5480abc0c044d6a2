// Windows-form paths on a POSIX system: "\" becomes "/", and a path that
// does not exist as written is looked up component by component without
// regard to ASCII letter case.
#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/native_path.h"

namespace dadoz {
namespace {

bool exists(const std::string &path) noexcept {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

bool same_folded(const char *a, const char *b) noexcept {
  for (;; ++a, ++b) {
    unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
    if (x == 0) return true;
  }
}

// The entry of `dir` that matches `name` without regard to case; the first
// in byte order when there are several. Empty when none does.
std::string find_folded(const std::string &dir, const std::string &name) {
  DIR *d = opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return {};
  std::string best;
  while (struct dirent *e = readdir(d)) {
    if (!same_folded(e->d_name, name.c_str())) continue;
    if (best.empty() || std::strcmp(e->d_name, best.c_str()) < 0) best = e->d_name;
  }
  closedir(d);
  return best;
}

}  // namespace

std::string native_path(const char *windows_path) {
  if (windows_path == nullptr) return {};
  std::string path(windows_path);
  for (char &c : path)
    if (c == '\\') c = '/';
  if (path.empty() || exists(path) || (errno != ENOENT && errno != ENOTDIR)) return path;

  std::string out;
  if (path[0] == '/') out = "/";
  bool resolving = true;
  std::size_t i = 0;
  while (i < path.size()) {
    std::size_t end = path.find('/', i);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(i, end - i);
    i = end + 1;
    if (part.empty()) continue;
    std::string dir = out;
    if (!out.empty() && out.back() != '/') out.push_back('/');
    if (resolving && part != "." && part != ".." && !exists(out + part)) {
      std::string found = find_folded(dir, part);
      if (found.empty())
        resolving = false;
      else
        part = found;
    }
    out += part;
  }
  if (path.back() == '/' && out.back() != '/') out.push_back('/');
  return out;
}

}  // namespace dadoz
