// A temporary directory for a test, removed with everything in it. Works on
// every system the tests run on (POSIX and Windows under Wine).
#pragma once

#include <filesystem>
#include <fstream>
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
        path_ = candidate;
        return;
      }
    }
  }
  ~TempDir() {
    if (path_.empty()) return;
    std::error_code ignored;
    // A test may have taken the rights away; give them back so all goes.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;

  // The directory; empty when none could be made.
  const std::filesystem::path &path() const { return path_; }

  // A file in the directory, in the system's own form.
  std::string file(const std::string &name) const { return (path_ / name).string(); }

  // Writes `text` byte for byte to `name` in the directory; gives its path.
  std::string write(const std::string &name, const std::string &text) const {
    const std::filesystem::path p = path_ / name;
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    return p.string();
  }

 private:
  std::filesystem::path path_;
};

}  // namespace dadoz::testing
