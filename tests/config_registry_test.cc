#include "platform/registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "config_fixtures.h"
#include "platform/registry_text.h"

namespace dadoz {
namespace {

using testing::EnvGuard;
using testing::TempDir;
using namespace std::string_literals;

#ifndef _WIN32
// These drive the file-based stand-ins for the user profile and the
// registry (DADOZ_PROFILE, DADOZ_REGISTRY, DADOZ_PLATFORM) used off Windows.
struct Value {
  RegStatus status;
  std::uint32_t type = 0;
  std::string data;
};

Value query(const char *key_path, const char *name, std::uint32_t size = 1024) {
  Value v{};
  RegKey *key = nullptr;
  v.status = registry_open(key_path, &key);
  if (v.status != reg_ok) {
    EXPECT_EQ(key, nullptr);
    return v;
  }
  std::string buffer(size, '#');
  std::uint32_t got = size;
  v.status = registry_query(key, name, &v.type, buffer.data(), &got);
  if (v.status == reg_ok) v.data = buffer.substr(0, got);
  if (v.status == reg_more_data) v.data = std::to_string(got);  // the size needed
  registry_close(key);
  return v;
}

class Registry : public ::testing::Test {
 protected:
  void use(const std::string &text) { env.set("DADOZ_REGISTRY", dir.write("sys.reg", text)); }
  TempDir dir;
  EnvGuard env;
};

TEST_F(Registry, ExportFileValues) {
  use("Windows Registry Editor Version 5.00\r\n"
      "\r\n"
      "; a comment\r\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zantor]\r\n"
      "\"Home\"=\"C:\\\\ZANTOR\"\r\n"
      "\"Quote\"=\"say \\\"hi\\\"\"\r\n"
      "\"Other\\x\"=\"a\\nb\"\r\n"
      "@=\"default\"\r\n"
      "\"Count\"=dword:0000000a\r\n"
      "\"Bad\"=dword:xyz\r\n"
      "\"Bin\"=hex:01,02,\\\r\n"
      "  03,ff\r\n"
      "\"Expand\"=hex(2):25,00,41,00,25,00,00,00\r\n"
      "\"Name with = sign\"=\"eq\"\r\n"
      "\"Empty\"=\"\"\r\n"
      "\"Twice\"=\"first\"\r\n"
      "\"twice\"=\"second\"\r\n"
      "\"Gone\"=\"x\"\r\n"
      "\"Gone\"=-\r\n"
      "garbage line\r\n"
      "[HKEY_CURRENT_USER\\Software\\Zantor]\r\n"
      "\"User\"=\"not the machine\"\r\n"
      "[HKLM\\SOFTWARE\\ZANTOR\\KVRM]\r\n"
      "\"HOME\"=\"D:\\\\KVRM\"\r\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Removed\\Sub]\r\n"
      "\"v\"=\"x\"\r\n"
      "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Removed]\r\n");
  struct Case {
    const char *key, *name;
    RegStatus status;
    std::uint32_t type;
    std::string data;
  } cases[] = {
      {"software\\zantor", "HOME", reg_ok, reg_type_sz, "C:\\ZANTOR\0"s},
      {"SOFTWARE\\ZANTOR\\", "Quote", reg_ok, reg_type_sz, "say \"hi\"\0"s},
      {"software\\zantor", "other\\x", reg_ok, reg_type_sz, "a\\nb\0"s},
      {"software\\zantor", "", reg_ok, reg_type_sz, "default\0"s},
      {"software\\zantor", nullptr, reg_ok, reg_type_sz, "default\0"s},
      {"software\\zantor", "count", reg_ok, reg_type_dword, "\x0a\0\0\0"s},
      {"software\\zantor", "bad", reg_not_found, 0, ""},
      {"software\\zantor", "bin", reg_ok, reg_type_binary, "\x01\x02\x03\xff"s},
      {"software\\zantor", "expand", reg_ok, reg_type_expand_sz, "%A%\0"s},
      {"software\\zantor", "name with = sign", reg_ok, reg_type_sz, "eq\0"s},
      {"software\\zantor", "empty", reg_ok, reg_type_sz, "\0"s},
      {"software\\zantor", "twice", reg_ok, reg_type_sz, "second\0"s},
      {"software\\zantor", "gone", reg_not_found, 0, ""},
      {"software\\zantor", "user", reg_not_found, 0, ""},
      {"software\\zantor\\kvrm", "home", reg_ok, reg_type_sz, "D:\\KVRM\0"s},
      {"software", "x", reg_not_found, 0, ""},  // parent keys exist
      {"", "x", reg_not_found, 0, ""},          // so does the machine itself
      {"software\\missing", "x", reg_not_found, 0, ""},
      {"software\\removed", "v", reg_not_found, 0, ""},
      {"software\\removed\\sub", "v", reg_not_found, 0, ""},
  };
  for (const Case &c : cases) {
    Value v = query(c.key, c.name);
    EXPECT_EQ(v.status, c.status) << c.key << " / " << (c.name ? c.name : "(null)");
    if (c.status == reg_ok) {
      EXPECT_EQ(v.type, c.type) << c.name;
      EXPECT_EQ(v.data, c.data) << c.name;
    }
  }
  RegKey *key = nullptr;
  EXPECT_EQ(registry_open("software\\missing", &key), reg_not_found);
  EXPECT_EQ(registry_open("software\\removed", &key), reg_not_found);
  EXPECT_EQ(registry_open("software", &key), reg_ok);
  registry_close(key);
}

TEST_F(Registry, ValueTooLongForTheBuffer) {
  use("REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZANTOR]\n\"V\"=\"abcd\"\n");
  Value v = query("software\\zantor", "v", 4);
  EXPECT_EQ(v.status, reg_more_data);
  EXPECT_EQ(v.data, "5");
  EXPECT_EQ(query("software\\zantor", "v", 5).data, "abcd\0"s);

  RegKey *key = nullptr;
  ASSERT_EQ(registry_open("software\\zantor", &key), reg_ok);
  std::uint32_t size = 0;
  EXPECT_EQ(registry_query(key, "v", nullptr, nullptr, &size), reg_ok);  // asks the size
  EXPECT_EQ(size, 5u);
  registry_close(key);
}

TEST_F(Registry, NoFileOrNoExportIsAnEmptyRegistry) {
  RegKey *key = nullptr;
  env.unset("DADOZ_REGISTRY");
  EXPECT_EQ(registry_open("software\\zantor", &key), reg_not_found);
  env.set("DADOZ_REGISTRY", (dir.path() / "missing.reg").string());
  EXPECT_EQ(registry_open("software\\zantor", &key), reg_not_found);
  ASSERT_EQ(registry_open("", &key), reg_ok);
  registry_close(key);
  use("not an export\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZANTOR]\n\"V\"=\"x\"\n");
  EXPECT_EQ(registry_open("software\\zantor", &key), reg_not_found);
  use("");
  EXPECT_EQ(registry_open("software\\zantor", &key), reg_not_found);
}

TEST_F(Registry, UnreadableFileIsAccessDenied) {
  use("REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZANTOR]\n");
  const std::string path = (dir.path() / "sys.reg").string();
  ::chmod(path.c_str(), 0);
  RegKey *key = nullptr;
  if (!testing::reads_everything()) {
    EXPECT_EQ(registry_open("software\\zantor", &key), reg_access_denied);
  }
  ::chmod(path.c_str(), 0600);
  EXPECT_EQ(registry_open("software\\zantor", &key), reg_ok);
  registry_close(key);
  env.set("DADOZ_REGISTRY", dir.path().string());  // a directory
  EXPECT_EQ(registry_open("software\\zantor", &key), reg_failure);
}

TEST_F(Registry, Utf16ExportAndChanges) {
  auto widen = [](const std::string &text) {
    std::string out;
    for (char c : text) out += std::string(1, c) + '\0';
    return out;
  };
  const std::string utf16 = "\xff\xfe"s +
                            widen(
                                "Windows Registry Editor Version 5.00\r\n\r\n"
                                "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZANTOR]\r\n\"A\"=\"\xe9t\xe9\"\r\n"
                                "\"B\"=\"") +
                            "\x3a\x26"s + widen("\"\r\n");  // U+263A becomes "?"
  use(utf16);
  EXPECT_EQ(query("software\\zantor", "a").data, "\xe9t\xe9\0"s);
  EXPECT_EQ(query("software\\zantor", "b").data, "?\0"s);

  // The registry follows its file, even a change within the same second.
  use("REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZANTOR]\n\"A\"=\"one\"\n");
  EXPECT_EQ(query("software\\zantor", "a").data, "one\0"s);
  testing::rewrite((dir.path() / "sys.reg").string(),
                   "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZANTOR]\n\"A\"=\"two\"\n");
  EXPECT_EQ(query("software\\zantor", "a").data, "two\0"s);
}

#endif  // _WIN32

TEST(RegistryText, OddInputGivesNoCrash) {
  struct Case {
    std::string text;
  } cases[] = {
      {"REGEDIT4\n[HKLM\\A"},                        // unterminated key
      {"REGEDIT4\n\"v\"=\"x\"\n"},                   // value before any key
      {"REGEDIT4\n[HKLM\\A]\n\"v=\"x\n"},            // unterminated name
      {"REGEDIT4\n[HKLM\\A]\n\"v\"=\"x\n"},          // unterminated value
      {"REGEDIT4\n[HKLM\\A]\n\"v\"=hex:1\\"},        // continuation at the end
      {"REGEDIT4\n[HKLM\\A]\n\\\n\n\"v\"=\"x\"\n"},  // a continuation joining into nothing
      {"REGEDIT4\n[HKLM\\A]\n\"v\"=hex(zz):00\n\"w\"=hex(:00\n"},
      {"REGEDIT4\n[HKLM\\A]\n@\n@=\n=\n\"\"\n"},
      {"REGEDIT4\n[]\n[-]\n[-HKLM]\n[HKLM\\\\\\]\n"},
      {"REGEDIT4\n[HKLM\\A]\n\"v\"=\"" + std::string(100000, 'x') + "\0\n"s},
  };
  for (const Case &c : cases) {
    RegistryTree tree = RegistryTree::parse(c.text);
    EXPECT_TRUE(tree.keys.count(""));
  }
  RegistryTree tree = RegistryTree::parse(cases[9].text);
  ASSERT_TRUE(tree.keys.count("a"));
  EXPECT_EQ(tree.keys["a"].values.count("v"), 0u);  // the NUL line is no complete value
  EXPECT_EQ(RegistryTree::parse(cases[8].text).keys.size(), 1u);
  // The value after the empty continuation is read.
  EXPECT_EQ(RegistryTree::parse(cases[5].text).keys["a"].values.count("v"), 1u);
}

}  // namespace
}  // namespace dadoz
