// The built-in message directories. The build passes them in:
//   DADOZ_MESSAGE_DATA_RELATIVE  path from the library's install directory
//                                to its data directory ("../share/dadoz")
//   DADOZ_MESSAGE_BUILD_DIR      the build tree's message directory
//   DADOZ_MESSAGE_BUILD_ROOT     the build tree itself
//   DADOZ_MESSAGE_INSTALL_DIR    the data directory under the install prefix
#include "messages/message_search.h"

#include <cstring>
#include <string_view>

#ifdef _WIN32
#include <windows.h>

#include "frame/library.h"
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

namespace dadoz {
namespace {

bool g_use_builtin = true;

// Copies `path` into `destination` in the library's form ("\" separators);
// false when it does not fit.
bool to_library_form(const char *path, char *destination, std::size_t size) {
  const std::size_t n = std::strlen(path);
  if (n + 1 > size) return false;
  for (std::size_t i = 0; i <= n; ++i) destination[i] = path[i] == '/' ? '\\' : path[i];
  return true;
}

// The directory of the module holding this code, in library form, with a
// trailing "\"; false when it cannot be had.
bool module_directory(char *destination, std::size_t size) {
  char path[1024];
#ifdef _WIN32
  // The DLL records its handle when it is loaded; linked into a program,
  // this code is part of the program's own module.
  auto module = static_cast<HMODULE>(library_module_handle());
  if (module == nullptr) module = GetModuleHandleA(nullptr);
  if (module == nullptr) return false;
  const DWORD n = GetModuleFileNameA(module, path, sizeof path);
  if (n == 0 || n >= sizeof path) return false;
#else
  Dl_info info;
  path[0] = '\0';
  if (dladdr(reinterpret_cast<void *>(&module_directory), &info) != 0 &&
      info.dli_fname != nullptr && info.dli_fname[0] == '/' &&
      std::strlen(info.dli_fname) < sizeof path) {
    std::strcpy(path, info.dli_fname);
  } else {
#ifdef __linux__
    // The main program is not always named by an absolute path.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return false;
    path[n] = '\0';
#else
    return false;
#endif
  }
#endif
  if (!to_library_form(path, destination, size)) return false;
  char *slash = std::strrchr(destination, '\\');
  if (slash == nullptr) return false;
  slash[1] = '\0';
  return true;
}

char fold(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether the directory `inner` (library form) lies inside `outer` (any
// form), comparing without regard to letter case and ignoring a drive
// letter that only one of them has.
[[maybe_unused]] bool inside(const char *inner, const char *outer) {
  char a[1024];
  char b[1024];
  if (!to_library_form(inner, a, sizeof a) || !to_library_form(outer, b, sizeof b)) return false;
  const char *p = a;
  const char *q = b;
  if (p[0] != '\0' && p[1] == ':' && !(q[0] != '\0' && q[1] == ':')) p += 2;
  const std::size_t n = std::strlen(q);
  if (n == 0 || std::strlen(p) <= n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    if (fold(p[i]) != fold(q[i])) return false;
  }
  return p[n] == '\\' || q[n - 1] == '\\';
}

}  // namespace

bool message_directory_join(const char *module, const char *relative, char *destination,
                            std::size_t size) noexcept {
  std::size_t keep = std::strlen(module);
  const char *rest = relative;
  while (std::strncmp(rest, "..\\", 3) == 0 || std::strcmp(rest, "..") == 0) {
    // Back past the module's trailing "\" to the "\" before its last
    // directory; a last directory of "." or ".." is not taken away.
    std::size_t at = keep == 0 ? 0 : keep - 1;
    while (at > 0 && module[at - 1] != '\\') --at;
    const std::string_view last(module + at, keep - at - (keep > at ? 1 : 0));
    if (at == 0 || last.empty() || last == "." || last == "..") {
      keep = std::strlen(module);
      rest = relative;
      break;
    }
    keep = at;
    rest += rest[2] == '\\' ? 3 : 2;
  }
  const std::size_t length = std::strlen(rest);
  if (keep + length + 1 > size) return false;
  std::memcpy(destination, module, keep);
  std::memcpy(destination + keep, rest, length + 1);
  return true;
}

std::size_t message_builtin_directory_list(char (*directories)[1024], std::size_t count) {
  std::size_t n = 0;
  if (!g_use_builtin) return 0;
  char module[1024];
  const bool have_module = module_directory(module, sizeof module);
#ifdef DADOZ_MESSAGE_DATA_RELATIVE
  if (have_module && n < count) {
    char relative[256];
    if (to_library_form(DADOZ_MESSAGE_DATA_RELATIVE, relative, sizeof relative) &&
        message_directory_join(module, relative, directories[n], sizeof directories[n])) {
      ++n;
    }
  }
#endif
#if defined(DADOZ_MESSAGE_BUILD_DIR) && defined(DADOZ_MESSAGE_BUILD_ROOT)
  if (have_module && n < count && inside(module, DADOZ_MESSAGE_BUILD_ROOT) &&
      to_library_form(DADOZ_MESSAGE_BUILD_DIR, directories[n], sizeof directories[n])) {
    ++n;
  }
#endif
#if defined(DADOZ_MESSAGE_INSTALL_DIR) && !defined(_WIN32)
  if (n < count &&
      to_library_form(DADOZ_MESSAGE_INSTALL_DIR, directories[n], sizeof directories[n])) {
    ++n;
  }
#endif
  (void)have_module;
  (void)module;
  (void)directories;
  (void)count;
  return n;
}

namespace message_search_testing {

void use_builtin_directories(bool use) noexcept {
  g_use_builtin = use;
}

}  // namespace message_search_testing
}  // namespace dadoz
