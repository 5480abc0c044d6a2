// A temporary directory for a test, removed with everything in it. Works on
// every system the tests run on (POSIX and Windows under Wine).
#pragma once

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace dadoz::testing {

class TempDir {
 public:
  explicit TempDir(const char *prefix = "dadoz-test-") {
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::filesystem::path candidate = base / (prefix + std::to_string(random()));
      std::error_code error;
      if (std::filesystem::create_directory(candidate, error)) {
        path_ = candidate.string();
        return;
      }
    }
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;

  // The directory in the system's own form; empty when none could be made.
  const std::string &path() const { return path_; }

  // A file in the directory, in the system's own form.
  std::string file(const std::string &name) const {
    return (std::filesystem::path(path_) / name).string();
  }

 private:
  std::string path_;
};

}  // namespace dadoz::testing
