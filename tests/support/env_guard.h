// Environment variables set for one test and restored after it, on POSIX
// systems and on Windows.
#pragma once

#include <stdlib.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dadoz::testing {

// Sets (or with std::nullopt unsets) a variable of the process environment.
inline void set_environment(const std::string &name, const std::optional<std::string> &value) {
#ifdef _WIN32
  // An empty value removes the variable; Windows has no empty variables
  // through the C library.
  ::_putenv_s(name.c_str(), value ? value->c_str() : "");
#else
  if (value)
    ::setenv(name.c_str(), value->c_str(), 1);
  else
    ::unsetenv(name.c_str());
#endif
}

// Sets or unsets variables; the destructor restores what was there.
class EnvGuard {
 public:
  EnvGuard() = default;
  EnvGuard(const EnvGuard &) = delete;
  EnvGuard &operator=(const EnvGuard &) = delete;
  ~EnvGuard() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
      set_environment(it->first, it->second);
  }
  void set(const std::string &name, std::optional<std::string> value) {
    const char *old = ::getenv(name.c_str());
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    set_environment(name, value);
  }
  void unset(const std::string &name) { set(name, std::nullopt); }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace dadoz::testing
