// Helpers for the configuration tests: environment variables set for one
// test and restored after it, and files written into a temporary directory.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/profile.h"

namespace dadoz::testing {

// Sets (or with std::nullopt unsets) variables; the destructor restores them.
class EnvGuard {
 public:
  EnvGuard() = default;
  EnvGuard(const EnvGuard &) = delete;
  EnvGuard &operator=(const EnvGuard &) = delete;
  ~EnvGuard() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) apply(it->first, it->second);
  }
  void set(const std::string &name, std::optional<std::string> value) {
    const char *old = ::getenv(name.c_str());
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    apply(name, value);
  }
  void unset(const std::string &name) { set(name, std::nullopt); }

 private:
  static void apply(const std::string &name, const std::optional<std::string> &value) {
#ifdef _WIN32
    ::_putenv_s(name.c_str(), value ? value->c_str() : "");
#else
    if (value)
      ::setenv(name.c_str(), value->c_str(), 1);
    else
      ::unsetenv(name.c_str());
#endif
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A fresh directory removed with everything in it at the end.
class TempDir {
 public:
  TempDir() {
    static unsigned serial = 0;
    std::random_device random;
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      std::filesystem::path p =
          std::filesystem::temp_directory_path() /
          ("dadoz-config-" + std::to_string(random()) + "-" + std::to_string(++serial));
      std::error_code ec;
      if (std::filesystem::create_directory(p, ec)) path_ = p;
    }
    if (path_.empty()) ADD_FAILURE() << "no temporary directory";
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path &path() const { return path_; }
  // Writes `text` to `name` inside the directory and returns its path.
  std::string write(const std::string &name, const std::string &text) const {
    std::filesystem::path p = path_ / name;
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    return p.string();
  }

 private:
  std::filesystem::path path_;
};

// True when the test runs with the rights to read every file.
inline bool reads_everything() {
#ifdef _WIN32
  return true;
#else
  return ::geteuid() == 0;
#endif
}

// Writes a file anew so that the next read sees it as changed.
inline void rewrite(const std::string &path, const std::string &text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace dadoz::testing
