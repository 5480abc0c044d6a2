#include "platform/config_variable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "config_fixtures.h"

namespace dadoz {
namespace {

using testing::EnvGuard;
using testing::TempDir;

// Every test starts on Windows NT with an empty profile and the registry of
// tests/data/registry/zantor.reg: imported into the system's registry on
// Windows, and elsewhere through the file-based stand-ins named by
// DADOZ_PROFILE, DADOZ_REGISTRY and DADOZ_PLATFORM.
class ConfigVariable : public ::testing::Test {
 protected:
  void SetUp() override {
    env.set("DADOZ_PLATFORM", "nt");
    env.set("DADOZ_REGISTRY", DADOZ_TEST_DATA "/registry/zantor.reg");
    env.set("DADOZ_PROFILE", (dir.path() / "none.ini").string());
  }

  struct Got {
    std::int32_t result;
    LookupStatus status;
    std::string value;
  };
  Got get(const std::string &name, std::uint32_t options = 0, std::uint16_t size = 257) {
    Got got{};
    got.status = {-7, -7, -7};
    std::string buffer(size, '#');
    got.result =
        config_variable_get(&got.status, name.data(), static_cast<std::uint16_t>(name.size()),
                            buffer.data(), size, options);
    if (got.result >= 0) got.value = buffer.substr(0, static_cast<std::size_t>(got.result));
    if (got.result == -2 && got.status.code == kLookupTooSmall) got.value = buffer;
    return got;
  }

  TempDir dir;
  EnvGuard env;
};

TEST_F(ConfigVariable, NameIsFoldedBeforeLookup) {
  env.set("DZT_HOME", "C:\\Z");
  Got got = get("  DZT_HOME ");
  EXPECT_EQ(got.result, 4);
  EXPECT_EQ(got.value, "C:\\Z");
  EXPECT_EQ(got.status.code, 0);

  env.set("DZT A B", "inner");  // inner runs of white space become one space
  EXPECT_EQ(get("DZT \t A\n B").value, "inner");

  // Environment names are found without regard to letter case, as the
  // Windows environment finds them.
  env.unset("DZT_HOME");
  env.set("Dzt_Case", "mixed");
  for (const char *name : {"DZT_CASE", "dzt_case", "Dzt_Case"}) EXPECT_EQ(get(name).value, "mixed");
#ifndef _WIN32
  // Where two names differ in case only (not possible on Windows), the one
  // written as asked wins.
  env.set("DZT_CASE", "upper");
  EXPECT_EQ(get("DZT_CASE").value, "upper");
  EXPECT_EQ(get("Dzt_Case").value, "mixed");
#endif
}

TEST_F(ConfigVariable, ValueWhiteSpaceFolding) {
  struct Case {
    const char *stored;
    const char *handed;
  } cases[] = {
      {"a  b", "a  b"}, {"a\tb", "a b"}, {"ab ", "ab"}, {"ab  ", "ab "},
      {" \tab", "ab"},  {"a\t\t", "a "}, {"x", "x"},
  };
  for (const Case &c : cases) {
    env.set("DZT_V", c.stored);
    Got got = get("DZT_V");
    EXPECT_EQ(got.value, c.handed) << '"' << c.stored << '"';
    EXPECT_EQ(got.result, static_cast<std::int32_t>(std::strlen(c.handed)));
  }
}

TEST_F(ConfigVariable, ArgumentFailures) {
  LookupStatus status{};
  char buffer[8];
  EXPECT_EQ(config_variable_get(&status, nullptr, 3, buffer, 8, 0), -2);
  EXPECT_EQ(status.code, kLookupBadArgument);
  EXPECT_EQ(status.second, 0);
  EXPECT_EQ(status.third, 9999);
  EXPECT_EQ(config_variable_get(&status, "ABC", 0, buffer, 8, 0), -2);
  EXPECT_EQ(status.code, kLookupBadArgument);
  EXPECT_EQ(config_variable_get(&status, "ABC", 3, nullptr, 8, 0), -2);
  EXPECT_EQ(status.code, kLookupBadArgument);
  EXPECT_EQ(config_variable_get(&status, "ABC", 3, buffer, 0, 0), -2);
  EXPECT_EQ(status.code, kLookupBadArgument);
  // No status record at all is allowed.
  EXPECT_EQ(config_variable_get(nullptr, "ABC", 0, buffer, 8, 0), -2);

  // 32 characters fail before any source is asked, even when set.
  const std::string long_name(32, 'Q');
  env.set(long_name, "set");
  Got got = get(long_name);
  EXPECT_EQ(got.result, -2);
  EXPECT_EQ(got.status.code, kLookupTooSmall);
  EXPECT_EQ(got.status.third, 9999);
  EXPECT_EQ(get(std::string(31, 'Q')).result, -1);
}

TEST_F(ConfigVariable, NotFoundAndTooLong) {
  env.unset("DZT_MISSING");
  Got got = get("DZT_MISSING");
  EXPECT_EQ(got.result, -1);
  EXPECT_EQ(got.status.code, kLookupNotFound);

  // (Under a registry key that does not exist, so that the registry, which
  // is asked next, leaves the code as it is.)
  env.set("NOKEY\\DZT_LONG", std::string(256, 'x'));
  got = get("NOKEY\\DZT_LONG");
  EXPECT_EQ(got.result, -1);
  EXPECT_EQ(got.status.code, kLookupTooLong);

  env.set("NOKEY\\DZT_LONG", std::string(255, 'x'));
  got = get("NOKEY\\DZT_LONG");
  EXPECT_EQ(got.result, 255);
  EXPECT_EQ(got.status.code, 0);

  env.set("DZT_EMPTY", "");
  EXPECT_EQ(get("DZT_EMPTY").status.code, kLookupNotFound);
}

// A lookup that finds nothing records its failure in the whole status, as
// every failure does: the code, 0 and 9999 (get starts from -7 in each word).
TEST_F(ConfigVariable, NotFoundFillsTheWholeStatus) {
  env.unset("DZT_MISSING");
  env.set("NOKEY\\DZT_LONG", std::string(256, 'x'));
  struct Case {
    const char *name;
    std::int32_t code;
  } cases[] = {
      {"DZT_MISSING", kLookupNotFound},     // nowhere
      {"NOKEY\\DZT_LONG", kLookupTooLong},  // too long in the environment, no registry key
      {"DZT_REG_LONG", kLookupTooLong},     // too long in the registry
      {"DZT_REG_EMPTY", kLookupNotFound},   // empty in the registry
  };
  for (const Case &c : cases) {
    Got got = get(c.name);
    EXPECT_EQ(got.result, -1) << c.name;
    EXPECT_EQ(got.status.code, c.code) << c.name;
    EXPECT_EQ(got.status.second, 0) << c.name;
    EXPECT_EQ(got.status.third, 9999) << c.name;
  }
}

TEST_F(ConfigVariable, SmallDestinationHoldsTheCutValue) {
  env.set("DZT_V", "abcdef");
  Got got = get("DZT_V", 0, 4);
  EXPECT_EQ(got.result, -2);
  EXPECT_EQ(got.status.code, kLookupTooSmall);
  EXPECT_EQ(got.status.third, 9999);
  EXPECT_EQ(got.value, "abcd");
  got = get("DZT_V", 0, 6);  // exactly the length: no terminating zero is needed
  EXPECT_EQ(got.result, 6);
  EXPECT_EQ(got.value, "abcdef");
}

TEST_F(ConfigVariable, RepeatedResolution) {
  env.set("DZT_A", "DZT_B");
  env.set("DZT_B", "C:\\HOME");
  EXPECT_EQ(get("DZT_A", kLookupRepeat).value, "C:\\HOME");
  EXPECT_EQ(get("DZT_A").value, "DZT_B");

  // A value too long to be a name ends the chain.
  env.set("DZT_B", std::string(32, 'N'));
  EXPECT_EQ(get("DZT_A", kLookupRepeat).value, std::string(32, 'N'));

  // A value folded as a name: " DZT_B " names DZT_B.
  env.set("DZT_A", " DZT_B ");
  env.set("DZT_B", "end");
  EXPECT_EQ(get("DZT_A", kLookupRepeat).value, "end");

  env.set("DZT_SELF", "DZT_SELF");
  Got got = get("DZT_SELF", kLookupRepeat);
  EXPECT_EQ(got.result, -2);
  EXPECT_EQ(got.status.code, kLookupBadArgument);

  // 255 passes that find a value still succeed.
  for (int i = 0; i < 255; ++i)
    env.set("DZT_C" + std::to_string(i), i == 254 ? "last" : "DZT_C" + std::to_string(i + 1));
  EXPECT_EQ(get("DZT_C0", kLookupRepeat).value, "last");
  env.set("DZT_C254", "DZT_C255");
  env.set("DZT_C255", "over");
  EXPECT_EQ(get("DZT_C0", kLookupRepeat).status.code, kLookupBadArgument);
}

TEST_F(ConfigVariable, RegistrySource) {
  env.unset("DZT_REG_HOME");
  EXPECT_EQ(get("DZT_REG_HOME").value, "C:\\ZANTOR");
  EXPECT_EQ(get("dzt_reg_home").value, "C:\\ZANTOR");
  EXPECT_EQ(get("\\DZT_REG_HOME").value, "C:\\ZANTOR");
  EXPECT_EQ(get("KVRM\\HOME").value, "D:\\KVRM");
  EXPECT_EQ(get("\\kvrm\\home").value, "D:\\KVRM");
  EXPECT_EQ(get("DZT_REG_RAW").value, "AB");  // no terminating zero to drop
  EXPECT_EQ(get("DZT_REG_FITS").result, 255);

  Got got = get("DZT_REG_LONG");
  EXPECT_EQ(got.result, -1);
  EXPECT_EQ(got.status.code, kLookupTooLong);
  EXPECT_EQ(get("DZT_REG_EMPTY").result, -1);
  EXPECT_EQ(get("NOKEY\\HOME").status.code, kLookupNotFound);
  EXPECT_EQ(get("\\").result, -1);

  // The environment comes first.
  env.set("DZT_REG_HOME", "E:\\ENV");
  EXPECT_EQ(get("DZT_REG_HOME").value, "E:\\ENV");
  // An environment value too long: the registry is still asked.
  env.set("DZT_REG_HOME", std::string(300, 'e'));
  EXPECT_EQ(get("DZT_REG_HOME").value, "C:\\ZANTOR");
  // A registry value that is missing sets 21000; a key that cannot be
  // opened leaves the environment's code.
  env.set("DZT_NOWHERE", std::string(300, 'e'));
  EXPECT_EQ(get("DZT_NOWHERE").status.code, kLookupNotFound);
  env.set("NOKEY\\V", std::string(300, 'e'));
  EXPECT_EQ(get("NOKEY\\V").status.code, kLookupTooLong);
}

#ifndef _WIN32
// Win32s, the one system that reads the user profile here, exists only as
// the stand-in.
TEST_F(ConfigVariable, UserProfileOnWin32sOnly) {
  env.set("DADOZ_PROFILE", dir.write("profile.ini", "[Zantor]\nDZT_P=from profile\nDZT_E=\nDZT_L=" +
                                                        std::string(256, 'l') + "\n"));
  env.unset("DZT_P");
  env.unset("DZT_REG_R");

  EXPECT_EQ(get("DZT_P").result, -1);  // nt: no profile
  EXPECT_EQ(get("DZT_REG_R").value, "from registry");

  env.set("DADOZ_PLATFORM", "win32s");
  EXPECT_EQ(get("DZT_P").value, "from profile");
  EXPECT_EQ(get("DZT_REG_R").result, -1);  // Win32s: no registry
  EXPECT_EQ(get("DZT_E").status.code, kLookupNotFound);
  EXPECT_EQ(get("DZT_L").status.code, kLookupTooLong);  // not cut
  // An environment value too long keeps the profile from being asked.
  env.set("DZT_P", std::string(256, 'e'));
  Got got = get("DZT_P");
  EXPECT_EQ(got.result, -1);
  EXPECT_EQ(got.status.code, kLookupTooLong);
}

#endif  // _WIN32

}  // namespace
}  // namespace dadoz
