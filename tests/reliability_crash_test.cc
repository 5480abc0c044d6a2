// Killed saves: a child process saves a large product file over and over,
// alternating between two contents, while this process kills it (SIGKILL)
// at random moments. After every kill the file must read back as one of the
// whole contents it can have (the first, or either saved one), never a mix,
// and at most one temporary of an unfinished save may lie beside it (each
// save that succeeds removes the leftovers of earlier ones). POSIX only.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <set>
#include <string>

#include "dadoz.h"
#include "reliability_harness.h"

namespace dadoz::reliability {
namespace {

#ifdef _WIN32
TEST(KilledSave, NeedsPosix) {
  GTEST_SKIP() << "the crash test needs fork and kill";
}
#else

constexpr int kProducts = 2000;  // about 200 KB
constexpr int kKills = 300;
constexpr auto kTimeLimit = std::chrono::seconds(15);
// On a loaded machine the kills may come slowly: the run goes on past the
// time limit until it has this many, but never past the hard limit.
constexpr int kFewestKills = 10;
constexpr auto kHardTimeLimit = std::chrono::seconds(60);

std::string large_product_file() {
  std::string text = "# a large product file\n";
  for (int i = 1; i <= kProducts; ++i) {
    text += std::to_string(i) + " Product" + std::to_string(i) +
            " root \"file.exe\" \"1.0\" \"A product with a long label\" \"C:\\APPS\\PRODUCT\" " +
            std::to_string(i * 7) + " true false true \"Description " + std::to_string(i) +
            "\" \"DISK1\"\n";
  }
  return text;
}

// Sets the description of the first product and saves; 0 on success.
int save_with(ekdx_product *handle, const char *description) {
  char *err = nullptr;
  ekdxpsc(handle, "Product1", description, &err);
  ekdxfm(err);
  return ekdxps(handle);
}

// The contents a save with each description writes.
std::set<std::string> whole_contents(const fs::path &dir, const std::string &first) {
  std::set<std::string> contents = {first};
  const fs::path path = dir / "images.prd";
  write_bytes(path, first);
  char *err = nullptr;
  ekdx_product *handle = ekdxpl(library_path(path).c_str(), &err);
  ekdxfm(err);
  EXPECT_NE(handle, nullptr);
  if (handle == nullptr) return contents;
  for (const char *description : {"Saved as A", "Saved as B"}) {
    EXPECT_EQ(save_with(handle, description), DADOZ_OK);
    contents.insert(read_bytes(path));
  }
  ekdxpr(handle);
  fs::remove(path);
  return contents;
}

int temporaries_beside(const fs::path &dir, const std::string &base) {
  int count = 0;
  for (const auto &entry : fs::directory_iterator(dir)) {
    if (entry.path().filename().string().rfind("." + base + ".tmp", 0) == 0) ++count;
  }
  return count;
}

// The child: loads the file and saves it, alternating, until it is killed.
[[noreturn]] void save_forever(const fs::path &path) {
  if (ekdxin() != DADOZ_OK) _exit(2);
  char *err = nullptr;
  ekdx_product *handle = ekdxpl(library_path(path).c_str(), &err);
  if (handle == nullptr) _exit(3);
  for (;;) {
    if (save_with(handle, "Saved as A") != DADOZ_OK) _exit(4);
    if (save_with(handle, "Saved as B") != DADOZ_OK) _exit(4);
  }
}

TEST(KilledSave, LeavesTheOldOrTheNewFileAndNoPileOfTemporaries) {
  ASSERT_EQ(ekdxin(), DADOZ_OK);
  testing::TempDir dir("dadoz-crash-");
  const fs::path path = fs::path(dir.path()) / "large.prd";
  const std::string first = large_product_file();
  // A load and two saves, timed here, tell how long the child takes to
  // reach and finish its saves.
  const auto before = std::chrono::steady_clock::now();
  const std::set<std::string> contents = whole_contents(dir.path(), first);
  const auto cycle = std::chrono::duration_cast<std::chrono::microseconds>(
                         std::chrono::steady_clock::now() - before)
                         .count();
  ASSERT_EQ(contents.size(), 3u);
  write_bytes(path, first);
  ekdxds();

  std::mt19937 random(std::random_device{}());
  // Long enough for the child to reach its saves and finish some, short
  // enough to catch each of them at a different point.
  std::uniform_int_distribution<long> delay_us(0, 2 * static_cast<long>(cycle));
  const auto start = std::chrono::steady_clock::now();
  int kills = 0;
  std::set<std::string> seen;
  auto more = [&] {
    const auto spent = std::chrono::steady_clock::now() - start;
    if (kills >= kKills || spent >= kHardTimeLimit) return false;
    return spent < kTimeLimit || kills < kFewestKills;
  };
  for (; more(); ++kills) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) save_forever(path);
    usleep(static_cast<useconds_t>(delay_us(random)));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself, status " << status;

    const std::string now = read_bytes(path);
    ASSERT_TRUE(contents.count(now) != 0)
        << "after kill " << kills << " the file holds " << now.size() << " bytes of a mix";
    seen.insert(now);
    ASSERT_LE(temporaries_beside(dir.path(), "large.prd"), 1) << "after kill " << kills;
  }
  EXPECT_GE(kills, kFewestKills) << "too few kills in the time allowed";
  // The kills came at moments when saves had finished.
  EXPECT_GE(seen.size(), 2u);
}

#endif

}  // namespace
}  // namespace dadoz::reliability
