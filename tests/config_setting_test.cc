#include "platform/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

#include "config_fixtures.h"
#include "platform/profile.h"

namespace dadoz {
namespace {

using testing::EnvGuard;
using testing::TempDir;
using namespace std::string_literals;

#ifndef _WIN32
// These drive the file-based stand-ins for the user profile and the
// registry (DADOZ_PROFILE, DADOZ_REGISTRY, DADOZ_PLATFORM) used off Windows.
// A path of this system in the library's Windows form.
std::string windows_form(std::string path) {
  for (char &c : path)
    if (c == '/') c = '\\';
  return path;
}

class Setting : public ::testing::Test {
 protected:
  void SetUp() override {
    env.set("DADOZ_PROFILE", dir.write("profile.ini",
                                       "[Zantor]\nZAN_CONFIG=$ZANTOR\nEMPTY=\nColour=blue\n"
                                       "[Other]\nColour=red\n"));
    registry("");
  }
  void TearDown() override { profile_cache_clear(); }

  void registry(const std::string &values, const std::string &more = "") {
    env.set("DADOZ_REGISTRY",
            dir.write("sys.reg", "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZANTOR]\n" + values +
                                     "\n[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\"
                                     "Session Manager\\Environment]\n" +
                                     more + "\n"));
  }
  void profile_location(const std::string &location) {
    env.set("DADOZ_PROFILE", dir.write("profile.ini", "[Zantor]\nZAN_CONFIG=" + location + "\n"));
  }

  struct Got {
    std::int32_t code;
    std::string value;
  };
  Got read(const char *name, const char *location, const char *section, const char *platform,
           std::uint16_t limit = 1023) {
    std::string buffer(1024, '#');
    Got got;
    got.code = setting_read(name, location, section, buffer.data(), limit, platform);
    got.value = buffer.substr(0, buffer.find('\0'));
    return got;
  }

  TempDir dir;
  EnvGuard env;
};

TEST_F(Setting, PlatformNames) {
  for (const char *refused : {"os2", "", "WIN16"})
    EXPECT_EQ(read("Colour", nullptr, nullptr, refused).code, kSettingFailure) << refused;
  EXPECT_EQ(setting_read("Colour", nullptr, nullptr, nullptr, 10, "windows"), kSettingFailure);
  char small[8];
  EXPECT_EQ(setting_read("Colour", nullptr, nullptr, small, 8, nullptr), kSettingFailure);
  EXPECT_EQ(read("Colour", nullptr, nullptr, "WINDOWS").value, "blue");
  EXPECT_EQ(read("Colour", "", nullptr, "NetWare").value, "blue");
}

TEST_F(Setting, UserProfile) {
  EXPECT_EQ(read("colour", nullptr, "Other", "windows").value, "blue");  // always "Zantor"
  EXPECT_EQ(read("EMPTY", nullptr, nullptr, "windows").code, kSettingMissing);
  EXPECT_EQ(read("NONE", nullptr, nullptr, "windows").code, kSettingMissing);
  Got cut = read("Colour", nullptr, nullptr, "windows", 3);
  EXPECT_EQ(cut.code, 0);
  EXPECT_EQ(cut.value, "bl");

  std::string buffer(64, '#');
  ASSERT_EQ(setting_read("", nullptr, nullptr, buffer.data(), 64, "windows"), 0);
  EXPECT_EQ(buffer.substr(0, 24), "ZAN_CONFIG\0EMPTY\0Colour\0\0"s.substr(0, 24));
}

TEST_F(Setting, Registry) {
  registry("\"Colour\"=\"green\"\n\"Blank\"=\"\"\n\"Long\"=\"" + std::string(1024, 'l') +
               "\"\n\"Fits\"=\"" + std::string(1023, 'f') + "\"\n",
           "\"Colour\"=\"violet\"\n");
  EXPECT_EQ(read("colour", nullptr, nullptr, "nt").value, "green");  // none means $ZANTOR
  EXPECT_EQ(read("Colour", "$zantor", nullptr, "win95").value, "green");
  EXPECT_EQ(read("Colour", "$ZANTOR", "ignored", "win32").value, "green");
  Got blank = read("Blank", "$ZANTOR", nullptr, "nt");
  EXPECT_EQ(blank.code, 0);
  EXPECT_EQ(blank.value, "");
  EXPECT_EQ(read("Colour", "$ENV", nullptr, "nt").value, "violet");
  EXPECT_EQ(read("Colour", "$ENV", nullptr, "win95").code, kSettingFailure);
  EXPECT_EQ(read("Missing", "$ZANTOR", nullptr, "nt").code, kSettingNotFound);
  // A registry value fits 1024 bytes with its zero, whatever the length
  // given (which limits profile reads only).
  EXPECT_EQ(read("Fits", "$ZANTOR", nullptr, "nt").value, std::string(1023, 'f'));
  EXPECT_EQ(read("Long", "$ZANTOR", nullptr, "nt").code, kSettingFailure);
  EXPECT_EQ(read("Colour", "$ZANTOR", nullptr, "nt", 5).value, "green");

  // A length of 0 limits profile reads to nothing (6) and leaves registry
  // reads, which fill 1024 bytes, as they are.
  const std::string ini = windows_form(dir.write("zero.ini", "[Zantor]\nColour=grey\n"));
  struct ZeroCase {
    const char *location;
    const char *platform;
    std::int32_t code;
    const char *value;
  } zero[] = {
      {"$ZANTOR", "nt", 0, "green"},
      {nullptr, "win32", 0, "green"},
      {"$ENV", "nt", 0, "violet"},
      {nullptr, "windows", kSettingMissing, ""},
      {ini.c_str(), "nt", kSettingMissing, ""},
  };
  for (const ZeroCase &c : zero) {
    Got got = read("Colour", c.location, nullptr, c.platform, 0);
    EXPECT_EQ(got.code, c.code) << (c.location ? c.location : "(none)") << ' ' << c.platform;
    if (c.code == 0) {
      EXPECT_EQ(got.value, c.value);
    }
  }

  env.set("DADOZ_REGISTRY", (dir.path() / "none.reg").string());
  EXPECT_EQ(read("Colour", "$ZANTOR", nullptr, "nt").code, kSettingNotFound);

  if (!testing::reads_everything()) {
    registry("\"Colour\"=\"green\"\n");
    ::chmod((dir.path() / "sys.reg").c_str(), 0);
    EXPECT_EQ(read("Colour", "$ZANTOR", nullptr, "nt").code, kSettingAccessDenied);
  }
}

TEST_F(Setting, Files) {
  const std::string ini = windows_form(
      dir.write("home.ini", "[KVRM]\nSHARED_ZANTOR_HOME=D:\\SHARED\nEMPTY=\n[Zantor]\nk=z\n"));
  const std::string upper = windows_form(dir.write("UP.INI", "[Zantor]\nk=up\n"));
  const std::string txt = windows_form(dir.write("home.txt", "[KVRM]\nSHARED_ZANTOR_HOME=x\n"));

  EXPECT_EQ(read("shared_zantor_home", ini.c_str(), "kvrm", "windows").value, "D:\\SHARED");
  EXPECT_EQ(read("k", ini.c_str(), nullptr, "nt").value, "z");
  EXPECT_EQ(read("k", ini.c_str(), "", "nt").value, "z");
  EXPECT_EQ(read("k", upper.c_str(), nullptr, "nt").value, "up");
  EXPECT_EQ(read("EMPTY", ini.c_str(), "KVRM", "nt").code, kSettingMissing);
  EXPECT_EQ(read("k", windows_form((dir.path() / "no.ini").string()).c_str(), nullptr, "nt").code,
            kSettingMissing);
  EXPECT_EQ(read("k", txt.c_str(), "KVRM", "nt").code, kSettingNotSettings);
  EXPECT_EQ(read("k", windows_form((dir.path() / "no.txt").string()).c_str(), nullptr, "nt").code,
            kSettingNoFile);
  // A directory is no file to open for reading, as on Windows.
  std::filesystem::create_directory(dir.path() / "cfg.d");
  EXPECT_EQ(read("k", windows_form((dir.path() / "cfg.d").string()).c_str(), nullptr, "nt").code,
            kSettingNoFile);
  EXPECT_EQ(read("k", "C:\\dir\\", nullptr, "nt").code, kSettingBadName);
  EXPECT_EQ(read("k", ".ini", nullptr, "nt").code, kSettingBadName);
  // "$..." is a file name for the 16-bit platform names.
  EXPECT_EQ(read("k", "$ZANTOR", nullptr, "windows").code, kSettingNoFile);
}

TEST_F(Setting, SharedHome) {
  char home[1024];
  // "$ZANTOR": the registry value decides, even empty.
  registry("\"SHARED_ZANTOR_HOME\"=\"\"\n");
  EXPECT_EQ(shared_home_lookup(home), 0);
  EXPECT_STREQ(home, "");
  EXPECT_EQ(shared_home_configured(), 1);
  registry("\"SHARED_ZANTOR_HOME\"=\"E:\\\\SHARE\"\n");
  EXPECT_EQ(shared_home_lookup(home), 0);
  EXPECT_STREQ(home, "E:\\SHARE");
  // The longest home the registry holds.
  registry("\"SHARED_ZANTOR_HOME\"=\"" + std::string(1023, 'h') + "\"\n");
  EXPECT_EQ(shared_home_lookup(home), 0);
  EXPECT_EQ(std::string(home), std::string(1023, 'h'));
  registry("");
  EXPECT_EQ(shared_home_lookup(home), kSettingNotFound);
  EXPECT_EQ(shared_home_configured(), 0);

  // Another "$..." asks the system environment key.
  profile_location("$SYS");
  registry("", "\"SHARED_ZANTOR_HOME\"=\"F:\\\\SYS\"\n");
  EXPECT_EQ(shared_home_lookup(home), 0);
  EXPECT_STREQ(home, "F:\\SYS");

  // An initialisation file: its section "KVRM"; an empty key is absent.
  const std::string ini = dir.write("home.ini", "[KVRM]\nSHARED_ZANTOR_HOME=G:\\INI\n");
  profile_location(windows_form(ini));
  EXPECT_EQ(shared_home_lookup(home), 0);
  EXPECT_STREQ(home, "G:\\INI");
  testing::rewrite(ini, "[KVRM]\nSHARED_ZANTOR_HOME=\n");
  EXPECT_EQ(shared_home_lookup(home), kSettingMissing);
  EXPECT_EQ(shared_home_configured(), 0);

  // A file of another kind is no settings file.
  profile_location(windows_form(dir.write("home.txt", "[KVRM]\nSHARED_ZANTOR_HOME=x\n")));
  EXPECT_EQ(shared_home_lookup(home), kSettingNotSettings);
  EXPECT_EQ(shared_home_configured(), 0);

  // No "ZAN_CONFIG": the destination is emptied.
  env.set("DADOZ_PROFILE", dir.write("profile.ini", "[Zantor]\n"));
  std::strcpy(home, "stale");
  EXPECT_EQ(shared_home_lookup(home), kSettingMissing);
  EXPECT_STREQ(home, "");
  env.set("DADOZ_PROFILE", (dir.path() / "missing.ini").string());
  EXPECT_EQ(shared_home_configured(), 0);
}

#endif  // _WIN32

#ifdef _WIN32
// On Windows the settings come from the system itself: the user profile's
// section "Zantor" (written here through the profile call; this program runs
// alone, as others read the same profile) and the registry of
// tests/data/registry/zantor.reg, imported before the tests run.
class SystemSetting : public ::testing::Test {
 protected:
  void SetUp() override { WriteProfileStringA("Zantor", nullptr, nullptr); }
  void TearDown() override { WriteProfileStringA("Zantor", nullptr, nullptr); }
  void profile(const char *key, const char *value) {
    ASSERT_TRUE(WriteProfileStringA("Zantor", key, value));
  }

  struct Got {
    std::int32_t code;
    std::string value;
  };
  Got read(const char *name, const char *location, const char *section, const char *platform,
           std::uint16_t limit = 1023) {
    std::string buffer(1024, '#');
    Got got;
    got.code = setting_read(name, location, section, buffer.data(), limit, platform);
    got.value = buffer.substr(0, buffer.find('\0'));
    return got;
  }
  TempDir dir;
};

TEST_F(SystemSetting, RegistryProfileAndFiles) {
  EXPECT_EQ(read("dzt_reg_r", nullptr, nullptr, "nt").value, "from registry");  // $ZANTOR
  EXPECT_EQ(read("DZT_REG_R", "$zantor", nullptr, "win95").value, "from registry");
  EXPECT_EQ(read("DZT_REG_LONG", "$ZANTOR", nullptr, "win32").value, std::string(256, 'x'));
  Got blank = read("DZT_REG_EMPTY", "$ZANTOR", nullptr, "nt");
  EXPECT_EQ(blank.code, 0);
  EXPECT_EQ(blank.value, "");
  EXPECT_EQ(read("Missing", "$ZANTOR", nullptr, "nt").code, kSettingNotFound);
  EXPECT_EQ(read("DZT_SHARED_SYS", "$ENV", nullptr, "nt").value, "F:\\SYS");
  EXPECT_EQ(read("DZT_SHARED_SYS", "$ENV", nullptr, "win95").code, kSettingFailure);

  profile("Colour", "blue");
  profile("EMPTY", "");
  EXPECT_EQ(read("colour", nullptr, "Other", "windows").value, "blue");
  EXPECT_EQ(read("EMPTY", nullptr, nullptr, "windows").code, kSettingMissing);
  EXPECT_EQ(read("NONE", nullptr, nullptr, "windows").code, kSettingMissing);

  std::string ini = dir.write("home.ini", "[KVRM]\nSHARED_ZANTOR_HOME=D:\\SHARED\n");
  EXPECT_EQ(read("shared_zantor_home", ini.c_str(), "kvrm", "nt").value, "D:\\SHARED");
  EXPECT_EQ(read("k", dir.write("home.txt", "x").c_str(), nullptr, "nt").code, kSettingNotSettings);
  std::filesystem::create_directory(dir.path() / "cfg.d");
  EXPECT_EQ(read("k", (dir.path() / "cfg.d").string().c_str(), nullptr, "nt").code, kSettingNoFile);
}

TEST_F(SystemSetting, SharedHome) {
  char home[1024];
  std::strcpy(home, "stale");
  EXPECT_EQ(shared_home_lookup(home), kSettingMissing);  // no "ZAN_CONFIG"
  EXPECT_STREQ(home, "");
  EXPECT_EQ(shared_home_configured(), 0);

  profile("ZAN_CONFIG", "$ZANTOR");
  EXPECT_EQ(shared_home_lookup(home), 0);
  EXPECT_STREQ(home, "E:\\SHARE");
  EXPECT_EQ(shared_home_configured(), 1);

  profile("ZAN_CONFIG", "$SYS");  // no such value under the system environment
  EXPECT_EQ(shared_home_lookup(home), kSettingNotFound);

  const std::string ini = dir.write("home.ini", "[KVRM]\nSHARED_ZANTOR_HOME=G:\\INI\n");
  profile("ZAN_CONFIG", ini.c_str());
  EXPECT_EQ(shared_home_lookup(home), 0);
  EXPECT_STREQ(home, "G:\\INI");
  testing::rewrite(ini, "[KVRM]\nSHARED_ZANTOR_HOME=\n");
  EXPECT_EQ(shared_home_lookup(home), kSettingMissing);

  profile("ZAN_CONFIG", dir.write("home.txt", "[KVRM]\nSHARED_ZANTOR_HOME=x\n").c_str());
  EXPECT_EQ(shared_home_configured(), 0);
}
#endif  // _WIN32

}  // namespace
}  // namespace dadoz
