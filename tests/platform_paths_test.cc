// Path splitting, normalising and volumes; platform names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "platform/system.h"

namespace dadoz {
namespace {

// One path with the four parts expected from it. The rows fill first_dir when a "\" stands at the
// start of the path or right after the drive, and second_dir for a directory that depends on the
// current one, such as "dir" or "C:dir".
struct SplitCase {
  const char *path;
  const char *first_dir;
  const char *second_dir;
  const char *base;
  const char *ext;
};

// A directory loses its final "\" when a file name follows, unless that leaves no root:
// "C:\dir\sub\file.ext" gives "C:\dir\sub", but "C:\file" gives "C:\". With nothing after it the
// "\" stays, as in "C:\dir\". The extension starts after the last dot of the last component, so
// "dir.d\file" has none. "file." and "file" give the same parts, so joining the parts cannot
// always rebuild the path.
const SplitCase kSplitCases[] = {
    {"C:\\dir\\sub\\file.ext", "C:\\dir\\sub", "", "file", "ext"},
    {"C:\\file", "C:\\", "", "file", ""},
    {"\\file", "\\", "", "file", ""},
    {"dir\\file.ext", "", "dir", "file", "ext"},
    {"file.ext", "", "", "file", "ext"},
    {"C:file.ext", "", "C:", "file", "ext"},
    {"C:dir\\file.x", "", "C:dir", "file", "x"},
    {"..\\x", "", "..", "x", ""},
    {"a.b.c", "", "", "a.b", "c"},
    {"dir.d\\file", "", "dir.d", "file", ""},
    {"C:\\dir\\", "C:\\dir\\", "", "", ""},
    {".profile", "", "", "", "profile"},
    {"\\\\server\\share\\f.txt", "\\\\server\\share", "", "f", "txt"},
    {"C:", "", "C:", "", ""},
    {"C:\\", "C:\\", "", "", ""},
    {"\\", "\\", "", "", ""},
    {"dir\\", "", "dir\\", "", ""},
    {"file.", "", "", "file", ""},
    {"a..b", "", "", "a.", "b"},
    {"C:.x", "", "C:", "", "x"},
    {"\\dir\\sub\\", "\\dir\\sub\\", "", "", ""},
    {"x/y.z", "", "", "x/y", "z"},  // only "\" separates
    // A leading "\" decides before a ":" second: no drive.
    {"\\:x", "\\", "", ":x", ""},
    {"\\:\\x", "\\:", "", "x", ""},
    {"\\:", "\\", "", ":", ""},
};

TEST(PathSplit, ExampleTable) {
  for (const SplitCase &c : kSplitCases) {
    SCOPED_TRACE(c.path);
    // A single part can be the whole path: "C:\dir\" has 7 characters, all of which go to
    // first_dir, and with the terminator that takes 8 bytes.
    std::size_t size = std::strlen(c.path) + 1;
    // Buffers of exactly the documented size, so ASan sees any overrun.
    std::vector<char *> bufs;
    for (int i = 0; i < 4; ++i) bufs.push_back(new char[size]);
    path_split(c.path, bufs[0], bufs[1], bufs[2], bufs[3]);
    EXPECT_STREQ(bufs[0], c.first_dir);
    EXPECT_STREQ(bufs[1], c.second_dir);
    EXPECT_STREQ(bufs[2], c.base);
    EXPECT_STREQ(bufs[3], c.ext);
    // The checks above are EXPECT and not ASSERT, so a mismatch still reaches this line and the
    // buffers are freed.
    for (char *b : bufs) delete[] b;

    PathParts parts = path_split(c.path);
    EXPECT_EQ(parts.first_dir, c.first_dir);
    EXPECT_EQ(parts.second_dir, c.second_dir);
    EXPECT_EQ(parts.base, c.base);
    EXPECT_EQ(parts.ext, c.ext);
    EXPECT_TRUE(parts.first_dir.empty() || parts.second_dir.empty());
  }
}

TEST(PathSplit, AbsentOrEmptyGivesFourEmptyParts) {
  // The cast gives both entries one type; a bare nullptr beside "" would not deduce a list type.
  for (const char *path : {static_cast<const char *>(nullptr), ""}) {
    // Filled with "x" beforehand, so that an empty result proves a terminator was written.
    char a[2] = "x", b[2] = "x", c[2] = "x", d[2] = "x";
    path_split(path, a, b, c, d);
    EXPECT_STREQ(a, "");
    EXPECT_STREQ(b, "");
    EXPECT_STREQ(c, "");
    EXPECT_STREQ(d, "");
    PathParts p = path_split(path);
    EXPECT_TRUE(p.first_dir.empty() && p.second_dir.empty() && p.base.empty() && p.ext.empty());
  }
}

TEST(PathNormalise, Table) {
  const struct {
    const char *in, *out;
  } cases[] = {
      {"c:/Program Files/x.exe  ", "C:\\PROGRAM FILES\\X.EXE"},
      {"dir\\file \t\n", "DIR\\FILE"},
      {"a b\r", "A B\r"},  // carriage returns are not cut
      {" \t\n", ""},
      {"", ""},
      {"\xe4z", "\xe4Z"},  // only a to z change
  };
  for (const auto &c : cases) {
    std::string text = c.in;
    path_normalise(text.data());
    // Compared as C strings: the call shortens the text in place, while the std::string keeps its
    // old size.
    EXPECT_STREQ(text.c_str(), c.out) << c.in;
  }
  path_normalise(nullptr);
}

// Texts of every length up to a few words, with every kind of byte at every
// place of a word, against the rule byte by byte.
TEST(PathNormalise, EveryLengthAndPlace) {
  // "`" and "{" stand just outside a to z, "@" and "[" just outside A to Z. "\xe4" and "\xfa" are
  // "d" and "z" with the top bit set, which code working on several bytes at once could take for
  // letters.
  const std::string pattern = "a/z{`@A[Z\xe4\xfa _\t\n.";
  for (std::size_t length = 0; length <= 40; ++length) {
    for (std::size_t shift = 0; shift < pattern.size(); ++shift) {
      std::string text;
      // The shift turns the pattern, so that each of its bytes comes to each place: length 3 with
      // shift 15 gives ".a/".
      for (std::size_t i = 0; i < length; ++i) text += pattern[(i + shift) % pattern.size()];
      std::string expected;
      for (char c : text) {
        expected += c == '/' ? '\\' : (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
      }
      while (!expected.empty() &&
             (expected.back() == ' ' || expected.back() == '\t' || expected.back() == '\n')) {
        expected.pop_back();
      }
      std::string normalised = text;
      path_normalise(normalised.data());
      // ASSERT stops at the first mismatch; one broken rule could otherwise report up to 41 * 16 =
      // 656 failures.
      ASSERT_STREQ(normalised.c_str(), expected.c_str()) << length << " " << shift;
    }
  }
}

TEST(PathVolume, Table) {
  // The text is cut after its first ":" and a "\" is added; a text without ":" comes back
  // unchanged.
  const struct {
    const char *in, *out;
  } cases[] = {
      {"D:\\APPS\\X", "D:\\"},
      {"\\\\SERVER\\SHARE\\X", "\\\\SERVER\\SHARE\\X"},
      {"C:", "C:\\"},
      {"C:file", "C:\\"},
      {"", ""},
      {"a:b:c", "a:\\"},
  };
  for (const auto &c : cases) {
    // Room for the added "\" and the terminator: "C:" has 2 characters and its result needs 4
    // bytes.
    std::vector<char> out(std::strlen(c.in) + 2);
    path_volume(c.in, out.data());
    EXPECT_STREQ(out.data(), c.out) << c.in;
    EXPECT_EQ(path_volume(c.in), c.out);
  }
}

TEST(PlatformNames, AcceptedNames) {
  // Letter case is ignored but the whole name must match, so "win" and "win32s" are both refused.
  const struct {
    const char *name;
    int accepted;
  } cases[] = {
      {"win32", 1}, {"WIN95", 1}, {"nt", 1},     {"Nt", 1},   {"windows", 1}, {"Netware", 1},
      {"os2", 0},   {"", 0},      {"win32s", 0}, {"unix", 0}, {"win", 0},
  };
  for (const auto &c : cases) EXPECT_EQ(platform_name_accepted(c.name), c.accepted) << c.name;
  EXPECT_EQ(platform_name_accepted(nullptr), 0);
}

#ifdef DADOZ_WIN32
// The version call: Windows NT, or Windows 95 where the test run's Wine
// prefix was made to report it (DADOZ_WINE_VERSION=win95).
TEST(PlatformVersion, IdentifierAndNameFromTheSystem) {
  const char *version = std::getenv("DADOZ_WINE_VERSION");
  const bool win95 = version != nullptr && std::string(version) == "win95";
  EXPECT_EQ(platform_identifier(), win95 ? 1 : 2);
  EXPECT_STREQ(platform_name(), win95 ? "win95" : "nt");
}
#endif

#ifndef DADOZ_WIN32
// The environment belongs to the whole process, so the variable is put back after each test,
// including the case where it was not set at all.
class PlatformVariable : public ::testing::Test {
 protected:
  void SetUp() override {
    const char *old = std::getenv("DADOZ_PLATFORM");
    had_ = old != nullptr;
    if (had_) old_ = old;
  }
  void TearDown() override {
    if (had_)
      setenv("DADOZ_PLATFORM", old_.c_str(), 1);
    else
      unsetenv("DADOZ_PLATFORM");
  }
  bool had_ = false;
  std::string old_;
};

TEST_F(PlatformVariable, ChoosesIdentifierAndName) {
  // Unknown and empty values count as NT; "win32s" is the one row with identifier 0 and no name.
  const struct {
    const char *value;  // null: unset
    std::int32_t id;
    const char *name;  // null: none
  } cases[] = {
      {nullptr, 2, "nt"},    {"nt", 2, "nt"},        {"NT", 2, "nt"},  {"win95", 1, "win95"},
      {"Win95", 1, "win95"}, {"win32s", 0, nullptr}, {"os2", 2, "nt"}, {"", 2, "nt"},
  };
  for (const auto &c : cases) {
    if (c.value)
      setenv("DADOZ_PLATFORM", c.value, 1);
    else
      unsetenv("DADOZ_PLATFORM");
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    EXPECT_EQ(platform_identifier(), c.id);
    if (c.name)
      EXPECT_STREQ(platform_name(), c.name);
    else
      EXPECT_EQ(platform_name(), nullptr);
  }
}
#endif

}  // namespace
}  // namespace dadoz
