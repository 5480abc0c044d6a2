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
#include "support/env_guard.h"
#include "support/temp_dir.h"

namespace dadoz::testing {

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
