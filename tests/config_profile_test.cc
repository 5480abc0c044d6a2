/*
 * Tests the profile reader along two routes that must agree: profile_string(), which fills a
 * caller's buffer, and the functions that return whole values and lists. Small files are written
 * into a temporary directory, then read back for parsing rules, defaults, cutting, list layout,
 * caching and path forms. The fixture clears the parse cache after its tests; the user profile
 * test, which has no fixture, does so itself.
 */
#include "platform/profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "config_fixtures.h"

namespace dadoz {
namespace {

using testing::EnvGuard;
using testing::TempDir;
using namespace std::string_literals;

// A profile_string call into a buffer of `size`, giving the count and the text.
struct Read {
  std::uint32_t count;
  std::string text;  // the buffer up to `count` characters
  std::string raw;   // the whole buffer
};
Read read(const std::string &file, const char *section, const char *key, const char *def = "",
          std::uint32_t size = 1024) {
  // Filled with '#' so that bytes the call left alone can be told from zeros it wrote.
  std::string buffer(size, '#');
  Read r;
  r.count = profile_string(section, key, def, buffer.data(), size, file.c_str());
  // Cut by the returned count and not at the first zero, so a wrong count shows up as a wrong
  // text.
  r.text = buffer.substr(0, r.count);
  r.raw = buffer;
  return r;
}

// Takes apart a list in which a zero ends each name and an empty name ends the list: "ab\0cd\0\0"
// gives ab and cd. A zero after the last name is required, since the search for it is not checked.
std::vector<std::string> split(const std::string &list) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (pos < list.size() && list[pos] != '\0') {
    std::size_t end = list.find('\0', pos);
    out.push_back(list.substr(pos, end - pos));
    pos = end + 1;
  }
  return out;
}

class ProfileFile : public ::testing::Test {
 protected:
  // Keeps a parse from outliving the test whose directory it was read from.
  void TearDown() override { profile_cache_clear(); }
  TempDir dir;
};

TEST_F(ProfileFile, LinesKeysAndValues) {
  // One file mixes CR LF, lone CR and lone LF line ends behind a UTF-8 byte order mark. The `s`
  // suffix makes the literal a std::string of full length; as a plain C string it would stop at
  // the zero in "k=v\0hidden".
  const std::string file = dir.write("a.ini",
                                     "\xEF\xBB\xBF"
                                     "orphan=before any section\r\n"
                                     "[General]\r\n"
                                     "  Key One  =  spaced value  \r\n"
                                     "dq=\"quoted  \"\r\n"
                                     "sq='single'\r\n"
                                     "mixed=\"half'\r\n"
                                     "lone=\"\r\n"
                                     "emptyq=\"\"\r\n"
                                     "inner=a \"b\" c\r\n"
                                     "; comment=not a key\r\n"
                                     "  ;indented=comment too\r\n"
                                     "#hash=is a key\r\n"
                                     "noequals\r\n"
                                     "eq=a=b\r\n"
                                     "empty=\r\n"
                                     "tab=\tt\t\r\n"
                                     "dup=first\r\n"
                                     "DUP=second\r\n"
                                     "[ Spaced Section ] trailing text\r"
                                     "cr=only\r"
                                     "[unterminated\n"
                                     "after=still spaced section\n"
                                     "[general]\n"
                                     "late=second general section\n"
                                     "dq=not this one\n"
                                     "[Nul]\n"
                                     "k=v\0hidden\n"
                                     "k2=v2\n"s);
  // As the Windows call does, comment lines are keys that are never listed,
  // and lines before any section belong to the section without a name.
  struct Case {
    // A `want` of "<def>" marks a key that must not be found. Quotes go only as a matching pair:
    // "quoted  " loses them but keeps its inner spaces, while a lone quote and the mixed pair
    // stay. "eq=a=b" splits at the first equals sign. "[unterminated" opens no section, so `after`
    // still belongs to Spaced Section.
    const char *section, *key, *want;
  } cases[] = {
      {"General", "Key One", "spaced value"},
      {"GENERAL", "key one", "spaced value"},
      {" general ", "  KEY ONE ", "spaced value"},
      {"General", "dq", "quoted  "},
      {"General", "sq", "single"},
      {"General", "mixed", "\"half'"},
      {"General", "lone", "\""},
      {"General", "emptyq", ""},
      {"General", "inner", "a \"b\" c"},
      {"General", "; comment", "not a key"},
      {"General", "#hash", "is a key"},
      {"General", "noequals", "<def>"},
      {"General", "eq", "a=b"},
      {"General", "empty", ""},
      {"General", "tab", "t"},
      {"General", "dup", "first"},
      {"General", "late", "<def>"},  // a repeated section is not read
      {"Spaced Section", "cr", "only"},
      {"Spaced Section", "after", "still spaced section"},
      {"Nul", "k", "v"},
      {"Nul", "k2", "v2"},
      {"", "orphan", "before any section"},
      {"Missing", "k", "<def>"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(read(file, c.section, c.key, "<def>").text, c.want) << c.section << "/" << c.key;
    std::optional<std::string> whole = profile_value(file.c_str(), c.section, c.key);
    if (std::string(c.want) == "<def>") {
      EXPECT_FALSE(whole) << c.section << "/" << c.key;
    } else {
      EXPECT_EQ(whole.value_or("<none>"), c.want) << c.section << "/" << c.key;
    }
  }

  // Both spellings of the repeated key are listed, though a lookup gives the first. Comment lines
  // and the line without an equals sign are left out, and so is `late`, which stands in the second
  // general section.
  EXPECT_EQ(profile_keys(file.c_str(), "general"),
            (std::vector<std::string>{"Key One", "dq", "sq", "mixed", "lone", "emptyq", "inner",
                                      "#hash", "eq", "empty", "tab", "dup", "DUP"}));
  EXPECT_EQ(profile_keys(file.c_str(), "spaced section"),
            (std::vector<std::string>{"cr", "after"}));
  // Unlike lookups, this list shows the repeated section, in its own spelling. The nameless
  // section that holds `orphan` is not listed.
  EXPECT_EQ(profile_sections(file.c_str()),
            (std::vector<std::string>{"General", "Spaced Section", "general", "Nul"}));
}

TEST_F(ProfileFile, DefaultsAndMissingFiles) {
  const std::string file = dir.write("d.ini", "[S]\nk=v\n");
  EXPECT_EQ(read(file, "S", "nope", "fallback  ").text, "fallback");  // trailing spaces dropped
  EXPECT_EQ(read(file, "S", "nope", "  lead").text, "  lead");
  // A null default acts as an empty one.
  EXPECT_EQ(read(file, "S", "nope", nullptr).count, 0u);
  EXPECT_EQ(read(file, "T", "k", "d").text, "d");
  const std::string missing = (dir.path() / "missing.ini").string();
  EXPECT_EQ(read(missing, "S", "k", "d").text, "d");
  EXPECT_FALSE(profile_value(missing.c_str(), "S", "k"));
  EXPECT_TRUE(profile_keys(missing.c_str(), "S").empty());
  EXPECT_EQ(read(dir.path().string(), "S", "k", "dir").text, "dir");  // a directory

  // A file that may not be read (root reads everything, so only checked
  // as another user).
  const std::string locked = dir.write("locked.ini", "[S]\nk=v\n");
  ::chmod(locked.c_str(), 0);
  if (!testing::reads_everything()) {
    EXPECT_EQ(read(locked, "S", "k", "no").text, "no");
  }
  ::chmod(locked.c_str(), 0600);
  // Once the rights are back the value must be found, so the failed read may not have been kept as
  // an empty parse.
  EXPECT_EQ(read(locked, "S", "k", "no").text, "v");
}

TEST_F(ProfileFile, ValuesAreCutToTheBuffer) {
  const std::string file = dir.write("c.ini", "[S]\nk=abcdef\n");
  // The size includes the ending zero: 7 holds all of abcdef, 6 loses the f, and 1 has room for
  // the zero alone.
  struct Case {
    std::uint32_t size, count;
    const char *text;
  } cases[] = {{7, 6, "abcdef"}, {6, 5, "abcde"}, {2, 1, "a"}, {1, 0, ""}};
  for (const Case &c : cases) {
    Read r = read(file, "S", "k", "", c.size);
    EXPECT_EQ(r.count, c.count) << c.size;
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(r.raw[c.count], '\0');
  }
  char untouched = '#';
  // With size 0 not even the ending zero may be written.
  EXPECT_EQ(profile_string("S", "k", "", &untouched, 0, file.c_str()), 0u);
  EXPECT_EQ(untouched, '#');
  // A default is cut the same way.
  EXPECT_EQ(read(file, "S", "x", "defaults", 4).text, "def");
}

TEST_F(ProfileFile, ListsOfKeysAndSections) {
  const std::string file = dir.write("l.ini", "[One]\nab=1\ncd=2\nAB=3\n[Two]\n[one]\nef=4\n");
  // A null key asks for the section's key names; a null section, further down, asks for the
  // section names.
  Read r = read(file, "one", nullptr);
  // Three names of two characters, each with its zero, make 9; the second zero that closes the
  // list is not counted.
  EXPECT_EQ(r.count, 9u);
  EXPECT_EQ(r.raw.substr(0, 10), std::string("ab\0cd\0AB\0\0", 10));
  r = read(file, nullptr, nullptr);
  EXPECT_EQ(split(r.raw), (std::vector<std::string>{"One", "Two", "one"}));
  EXPECT_EQ(r.count, 12u);

  // A cut list gives size - 2; its last name is cut and ends in a zero.
  struct Cut {
    // Size 6 leaves 4 characters for the list: a, b, a zero and c, so the second name is cut from
    // cd to c.
    std::uint32_t size, count;
    std::string start;
  } cuts[] = {{5, 3, "ab\0\0"s}, {4, 2, "ab\0"s}, {2, 0, "\0"s}, {6, 4, "ab\0c\0"s}};
  for (const Cut &c : cuts) {
    r = read(file, "One", nullptr, "", c.size);
    EXPECT_EQ(r.count, c.count) << c.size;
    EXPECT_EQ(r.raw.substr(0, c.start.size()), c.start) << c.size;
  }
#ifndef _WIN32
  // This reader also ends a cut list in two zeros, and a list that just
  // fits ("ab\0cd\0AB\0\0" is 10 characters) is not cut.
  EXPECT_EQ(read(file, "One", nullptr, "", 5).raw, "ab\0\0\0"s);
  r = read(file, "One", nullptr, "", 10);
  // A count of 9 and not size - 2, which is 8, shows that the list was not taken as cut.
  EXPECT_EQ(r.count, 9u);
  EXPECT_EQ(r.raw, "ab\0cd\0AB\0\0"s);
#endif

  // A section without keys (or none) gives the default.
  EXPECT_EQ(read(file, "Two", nullptr, "none").text, "none");
  EXPECT_EQ(read(file, "Three", nullptr, "none").text, "none");
}

TEST_F(ProfileFile, LongLinesAreReadWhole) {
  // The file also has a long line without an equals sign and ends in a long section header with
  // neither bracket nor line feed; neither may disturb the keys around them.
  const std::string big(100000, 'x');
  const std::string file =
      dir.write("big.ini", "[S]\nlong=" + big + "\n" + std::string(100000, 'y') + "\nafter=1\n[" +
                               std::string(100000, 'z'));
  EXPECT_EQ(profile_value(file.c_str(), "S", "long").value_or(""), big);
  Read r = read(file, "S", "long");
  // The default buffer of 1024 keeps 1023 characters and the zero, while profile_value() above
  // gives all 100000.
  EXPECT_EQ(r.count, 1023u);
  EXPECT_EQ(r.text, big.substr(0, 1023));
  EXPECT_EQ(read(file, "S", "after").text, "1");
}

TEST_F(ProfileFile, ParseIsKeptWhileTheFileIsUnchanged) {
  const std::string file = dir.write("k.ini", "[S]\nk=one\n");
  std::shared_ptr<const Profile> first = profile_load(file.c_str());
#ifndef _WIN32
  // The same pointer means that the second load reused the parse.
  EXPECT_EQ(profile_load(file.c_str()), first);
#endif
  EXPECT_EQ(read(file, "S", "k").text, "one");

  // Same size, same second: still seen.
  testing::rewrite(file, "[S]\nk=two\n");
  EXPECT_EQ(read(file, "S", "k").text, "two");
#ifndef _WIN32
  // A change must produce a new Profile and leave the old one unaltered, since callers may still
  // hold it.
  EXPECT_NE(profile_load(file.c_str()), first);
#endif
  EXPECT_EQ(first->value("S", "k").value_or(""), "one");  // a held parse stays valid

  ASSERT_TRUE(std::filesystem::remove(file));
  // A file that has vanished must give the default, not the values of its last parse.
  EXPECT_EQ(read(file, "S", "k", "gone").text, "gone");
  dir.write("k.ini", "[S]\nk=three\n");
  EXPECT_EQ(read(file, "S", "k").text, "three");
}

TEST_F(ProfileFile, WindowsFormPaths) {
  dir.write("w.ini", "[S]\nk=v\n");
  // The name differs from the file on disk in case as well as in separators, so where names are
  // case-sensitive the reader has to match it without regard to case.
  std::string windows = (dir.path() / "W.INI").string();
  for (char &c : windows)
    if (c == '/') c = '\\';
  EXPECT_EQ(read(windows, "S", "k").text, "v");
}

#ifndef _WIN32
// The user profile is a file named by DADOZ_PROFILE off Windows.
TEST(UserProfile, LocationFromTheEnvironment) {
  EnvGuard env;
  TempDir dir;
  env.set("DADOZ_PROFILE", dir.write("p.ini", "[Zantor]\nZAN_CONFIG=$ZANTOR\n"));
  char buffer[64];
  // The count 7 is the length of $ZANTOR: the reader hands the text back without expanding it.
  EXPECT_EQ(user_profile_string("zantor", "zan_config", "", buffer, sizeof buffer), 7u);
  EXPECT_STREQ(buffer, "$ZANTOR");
  EXPECT_EQ(user_profile_value("Zantor", "ZAN_CONFIG").value_or(""), "$ZANTOR");

  // From here each step removes or spoils one source of the path, showing their order:
  // DADOZ_PROFILE, an absolute XDG_CONFIG_HOME, .config under HOME, and last an empty path.
  env.unset("DADOZ_PROFILE");
  env.set("XDG_CONFIG_HOME", "/xdg");
  EXPECT_EQ(user_profile_path(), "/xdg/dadoz/profile.ini");
  env.set("XDG_CONFIG_HOME", "relative");  // not absolute: ignored
  env.set("HOME", "/home/u");
  EXPECT_EQ(user_profile_path(), "/home/u/.config/dadoz/profile.ini");
  env.unset("XDG_CONFIG_HOME");
  env.unset("HOME");
  EXPECT_EQ(user_profile_path(), "");
  // Without a profile path the lookup still works and gives the default, one character long.
  EXPECT_EQ(user_profile_string("Zantor", "ZAN_CONFIG", "d", buffer, sizeof buffer), 1u);
  profile_cache_clear();
}

#endif  // _WIN32

}  // namespace
}  // namespace dadoz
