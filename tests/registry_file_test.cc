// The registry-file functions, through the public header.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "dadoz.h"
#include "frame/message_context.h"
#include "platform/file_testing.h"
#include "products/registry_file.h"
#include "runtime/alloc.h"
#include "support/library_files.h"

namespace {

namespace fs = std::filesystem;

using dadoz::testing::message_text;
using dadoz::testing::read_file;
using dadoz::testing::take;
using dadoz::testing::take_array;
using dadoz::testing::win;
using dadoz::testing::with_system_line_ends;
using dadoz::testing::write_file;

using Names = std::vector<std::string>;
using Getter = int32_t (*)(ekdx_registry *, const char *, char **, char **);
using Setter = int32_t (*)(ekdx_registry *, const char *, const char *, char **);

// Sets (or unsets) environment variables for one test.
class EnvGuard {
 public:
  // Puts values back newest first, so a variable set several times ends at the value saved by the
  // first call, the one from before the test. DADOZ_REGISTRY, for one, is set by SetUp and twice
  // more in a test below.
  ~EnvGuard() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) apply(it->first, it->second);
  }
  // Records the current value before changing it. getenv hands out a pointer into the environment,
  // which the change may invalidate, so the text is copied into saved_ first.
  void set(const std::string &name, std::optional<std::string> value) {
    const char *old = std::getenv(name.c_str());
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    apply(name, value);
  }

 private:
  static void apply(const std::string &name, const std::optional<std::string> &value) {
#ifdef _WIN32
    // Under Windows an empty value given to _putenv_s removes the variable, so absent and empty
    // come to the same there.
    _putenv_s(name.c_str(), value ? value->c_str() : "");
#else
    if (value)
      setenv(name.c_str(), value->c_str(), 1);
    else
      unsetenv(name.c_str());
#endif
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Works on a private copy of the test registry, so a test may change, damage or delete the files.
// The helpers wrap the C functions and take over the strings and arrays those hand out, which
// leaves a test with std::string values and codes.
class RegistryFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(ekdxin(), DADOZ_OK);
    // A short directory name: a registry path has at most 99 characters.
    static unsigned serial = 0;
    // "dzr", at most five digits of the clock, "_" and a serial number: the digits help to keep
    // separate runs apart, the serial keeps tests within one process apart.
    dir_ = fs::temp_directory_path() /
           ("dzr" +
            std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() % 100000) +
            "_" + std::to_string(serial++));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::copy(fs::path(DADOZ_TEST_DATA) / "registry" / "home", dir_, fs::copy_options::recursive);
    // No shared home unless a test configures one.
    env_.set("DADOZ_PROFILE", (dir_ / "no-profile.ini").string());
    // Both variables name files that are not in the copied directory, so the settings of the
    // machine running the tests do not decide the mode source.
    env_.set("DADOZ_REGISTRY", (dir_ / "no-registry.reg").string());
  }
  // Injected failures are switched off before anything else, because a test left early by an
  // ASSERT could otherwise carry them into the shutdown and the next test. The environment is
  // restored later still, when env_ is destroyed with the fixture.
  void TearDown() override {
    dadoz::file_testing::reset();
    dadoz::alloc_testing::fail_at(0);
    fs::remove_all(dir_);
    ekdxds();
  }

  fs::path main_file() const { return dir_ / "VEZIDIZ" / "MAIN.RGS"; }

  // The caller owns the handle and gives it back with ekdxrr. A failure is reported by EXPECT and
  // does not stop the test. take(err) in the message is evaluated only when the check fails.
  ekdx_registry *load(const char *name = "MAIN", const char *client = nullptr) {
    char *err = nullptr;
    ekdx_registry *handle = ekdxrl(win(dir_).c_str(), name, client, &err);
    EXPECT_EQ(err, nullptr) << take(err);
    EXPECT_NE(handle, nullptr);
    return handle;
  }

  // Runs one getter and turns its results into strings; a null value comes back as "<null>", which
  // the tests compare against. Code and message are handed over only if asked for.
  static std::string get(Getter getter, ekdx_registry *handle, const char *name,
                         int32_t *code = nullptr, std::string *err_text = nullptr) {
    char *out = nullptr;
    char *err = nullptr;
    const int32_t rc = getter(handle, name, &out, &err);
    if (code != nullptr) *code = rc;
    const std::string error = take(err);
    if (err_text != nullptr) *err_text = error;
    return take(out);
  }

  // Gives back the code alone; the message, if there was one, is freed unread.
  static int32_t set(Setter setter, ekdx_registry *handle, const char *name, const char *text) {
    char *err = nullptr;
    const int32_t code = setter(handle, name, text, &err);
    ekdxfm(err);
    return code;
  }

  static Names names(ekdx_registry *handle) {
    char **array = nullptr;
    // 99 is a value the function must overwrite, so an untouched count does not pass for an empty
    // list.
    uint16_t count = 99;
    char *err = nullptr;
    EXPECT_EQ(ekdxrln(handle, &array, &count, &err), DADOZ_OK);
    EXPECT_EQ(err, nullptr);
    if (count == 0) {
      EXPECT_EQ(array, nullptr);
    }
    return take_array(array, count);
  }

  static Names references(ekdx_registry *handle, const char *name) {
    char **array = nullptr;
    uint16_t count = 99;
    char *err = nullptr;
    EXPECT_EQ(ekdxrgr(handle, name, &count, &array, &err), DADOZ_OK);
    EXPECT_EQ(err, nullptr);
    if (count == 0) {
      EXPECT_EQ(array, nullptr);
    }
    return take_array(array, count);
  }

  // texts holds pointers into `given`, which stay good for the length of the call. An empty list
  // is sent as count 0 with a null array.
  static int32_t set_references(ekdx_registry *handle, const char *name, const Names &given) {
    std::vector<const char *> texts;
    for (const std::string &text : given) texts.push_back(text.c_str());
    char *err = nullptr;
    const int32_t code = ekdxrsr(handle, name, static_cast<uint16_t>(texts.size()),
                                 texts.empty() ? nullptr : texts.data(), &err);
    ekdxfm(err);
    return code;
  }

  fs::path dir_;
  EnvGuard env_;
};

// The order matches the ten fields of a Row in the loading test, where index i picks both the
// getter and the expected text. A getter moved here has to be moved there too.
const Getter kAllGetters[] = {ekdxrgi, ekdxrgp, ekdxrgv, ekdxrgb,  ekdxrgf,
                              ekdxrgs, ekdxrgc, ekdxrgm, ekdxrgvs, ekdxrgst};

// --- Loading --------------------------------------------------------------

TEST_F(RegistryFileTest, LoadsTheFixtureEntryByEntry) {
  // The file is MAIN.RGS and the name is given in lower case. Finding four entries shows that the
  // file itself was opened, as a name without a file would give a new, empty registry.
  ekdx_registry *handle = load("main");
  EXPECT_EQ(names(handle), (Names{"Setup", "Alpha", "Beta", "Gamma"}));
  struct Row {
    const char *name;
    const char *fields[10];  // i p v b f s c m vs st
  };
  // Alpha and Beta are looked up in another letter case than their entries have. The %BETA% in a
  // file name comes back unexpanded, and the flags come back as TRUE or FALSE.
  const Row rows[] = {
      {"Setup",
       {"1", "root", "1.0", "Setup", "setup.exe", "120", "The installer", "0", "TRUE", "TRUE"}},
      {"alpha",
       {"2", "Setup", "2.11", "Alpha Tools", "alpha.exe", "3072", "Alpha tools", "0", "FALSE",
        "TRUE"}},
      {"BETA",
       {"3", "Setup", "3.0", "Beta", "%BETA%.exe", "45", "Beta, with 50% more", "0", "TRUE",
        "FALSE"}},
      {"Gamma", {"4", "Alpha", "0.9", "Gamma", "g.exe", "7", "Gamma", "0", "TRUE", "FALSE"}},
  };
  for (const Row &row : rows) {
    for (int i = 0; i < 10; ++i) {
      int32_t code = -1;
      EXPECT_EQ(get(kAllGetters[i], handle, row.name, &code), row.fields[i])
          << row.name << " field " << i;
      EXPECT_EQ(code, DADOZ_OK);
    }
  }
  // References in written order; a name of no entry is dropped; names are
  // matched without regard to case.
  EXPECT_EQ(references(handle, "Setup"), Names{});
  EXPECT_EQ(references(handle, "Alpha"), (Names{"Setup"}));
  EXPECT_EQ(references(handle, "Beta"), (Names{"Alpha", "Setup"}));
  EXPECT_EQ(references(handle, "Gamma"), (Names{"Beta"}));
  EXPECT_EQ(ekdxrr(handle), DADOZ_OK);
}

TEST_F(RegistryFileTest, AChangedRegistryIsWrittenAsAnAlignedTable) {
  const std::string before = read_file(main_file());
  ekdx_registry *handle = load();
  // Unchanged: nothing is written.
  EXPECT_EQ(ekdxrs(handle), DADOZ_OK);
  EXPECT_EQ(read_file(main_file()), before);

  ASSERT_EQ(set(ekdxrsv, handle, "Gamma", "1.0"), DADOZ_OK);
  ASSERT_EQ(ekdxrs(handle), DADOZ_OK);
  const std::string expected =
      with_system_line_ends(read_file(fs::path(DADOZ_TEST_DATA) / "registry" / "MAIN.expected"));
  EXPECT_EQ(read_file(main_file()), expected);

  // A second save after the one change writes again, and passes the check
  // for changes by others: the first recorded the new state of the file.
  ekdxrr(handle);
  // The old text goes back before loading, since a save compares the file with the state the
  // handle recorded.
  write_file(main_file(), before);
  handle = load();
  ASSERT_EQ(set(ekdxrsv, handle, "Gamma", "1.0"), DADOZ_OK);
  EXPECT_EQ(ekdxrs(handle), DADOZ_OK);
  EXPECT_EQ(ekdxrs(handle), DADOZ_OK);
  EXPECT_EQ(read_file(main_file()), expected);
  // What was written reads back as the same registry; the visible flag is
  // not written, so every entry reads back visible.
  ekdx_registry *again = load();
  EXPECT_EQ(names(again), names(handle));
  for (const std::string &name : names(handle)) {
    for (Getter getter : kAllGetters) {
      // The visible flag is lost in writing: Alpha is FALSE in `handle` and TRUE in `again`, so
      // this getter is checked on its own below.
      if (getter == ekdxrgvs) continue;
      EXPECT_EQ(get(getter, again, name.c_str()), get(getter, handle, name.c_str())) << name;
    }
    EXPECT_EQ(get(ekdxrgvs, again, name.c_str()), "TRUE");
    EXPECT_EQ(references(again, name.c_str()), references(handle, name.c_str()));
  }
  ekdxrr(again);
  ekdxrr(handle);
}

TEST_F(RegistryFileTest, WhereTheFileLivesAndTheModeOfItsEntries) {
  // A client registry: directory\CLIENTS\client.RGS, every entry mode 2.
  ekdx_registry *client = load("MAIN", "ws01");
  EXPECT_EQ(names(client), Names{"Viewer"});
  EXPECT_EQ(get(ekdxrgm, client, "Viewer"), "2");
  EXPECT_EQ(dadoz::registry_mode_source(client), 2u);
  ekdxrr(client);
  // The registry name plays no part then, whatever it is.
  for (const char *unused : {static_cast<const char *>(nullptr), "sub/MAIN", ".."}) {
    // Without a client name these three are refused, as NamesAndPathsThatAreRefused shows. The
    // cast gives the elements in the braces one type, which the loop needs.
    char *err = nullptr;
    client = ekdxrl(win(dir_).c_str(), unused, "ws01", &err);
    EXPECT_EQ(names(client), Names{"Viewer"}) << (unused == nullptr ? "null" : unused);
    ekdxrr(client);
  }

  // A home registry: mode source 0 without a shared home, 1 with one; both
  // give the mode 0. An empty client name is no client name.
  ekdx_registry *home = load("MAIN", "");
  EXPECT_EQ(dadoz::registry_mode_source(home), 0u);
  EXPECT_EQ(get(ekdxrgm, home, "Setup"), "0");
  ekdxrr(home);
#ifndef _WIN32
  // Outside Windows the two variables lead to files from the test data, so the test can set up a
  // shared home itself. The mode source becomes 1, while the entry still has mode 0.
  const fs::path data = fs::path(DADOZ_TEST_DATA) / "registry";
  env_.set("DADOZ_PROFILE", (data / "shared_profile.ini").string());
  env_.set("DADOZ_REGISTRY", (data / "shared.reg").string());
  home = load("MAIN");
  EXPECT_EQ(dadoz::registry_mode_source(home), 1u);
  EXPECT_EQ(get(ekdxrgm, home, "Setup"), "0");
  ekdxrr(home);
  // The same profile without the registry value: no shared home.
  env_.set("DADOZ_REGISTRY", (dir_ / "none.reg").string());
  home = load("MAIN");
  EXPECT_EQ(dadoz::registry_mode_source(home), 0u);
  ekdxrr(home);
#endif

  // A directory given with its separator gets no second one.
  char *err = nullptr;
  ekdx_registry *with_separator = ekdxrl((win(dir_) + "\\").c_str(), "MAIN", nullptr, &err);
  ASSERT_NE(with_separator, nullptr);
  EXPECT_EQ(names(with_separator).size(), 4u);
  ekdxrr(with_separator);
}

TEST_F(RegistryFileTest, AMissingFileIsCreatedEmpty) {
  ekdx_registry *handle = load("NEW");
  EXPECT_TRUE(fs::exists(dir_ / "VEZIDIZ" / "NEW.RGS"));
  EXPECT_EQ(names(handle), Names{});
  EXPECT_EQ(ekdxrs(handle), DADOZ_OK);
  EXPECT_EQ(read_file(dir_ / "VEZIDIZ" / "NEW.RGS"), "");
  // Once changed, the empty registry is written as its leading empty line.
  char *err = nullptr;
  ASSERT_EQ(
      ekdxri(handle, "One", "1", "root", "f", "v", "b", "2", "11/14/96 09:03:41 AM", "0", &err),
      DADOZ_OK);
  // Inserting and deleting leaves no entry, yet the handle counts as changed, and the save writes.
  // An empty table is then a single line end, where the created file had no byte.
  ASSERT_EQ(ekdxrd(handle, "one", &err), DADOZ_OK);
  EXPECT_EQ(ekdxrs(handle), DADOZ_OK);
  EXPECT_EQ(read_file(dir_ / "VEZIDIZ" / "NEW.RGS"), with_system_line_ends("\n"));
  ekdxrr(handle);
}

TEST_F(RegistryFileTest, NamesAndPathsThatAreRefused) {
  const std::string dir = win(dir_);
  const std::string long_name(99, 'x');
  struct Case {
    const char *what;
    std::string directory;
    const char *name;
    const char *client;
  };
  const Case cases[] = {
      {"a registry name with a separator", dir, "..\\MAIN", nullptr},
      {"a registry name with a slash", dir, "sub/MAIN", nullptr},
      {"a registry name with ..", dir, "..", nullptr},
      {"a client name with a separator", dir, "MAIN", "..\\VEZIDIZ\\MAIN"},
      {"a client name with ..", dir, "MAIN", "a..b"},
      {"no registry name", dir, nullptr, nullptr},
      {"a path over 99 characters", dir, long_name.c_str(), nullptr},
      {"a directory that does not exist", dir + "\\none", "MAIN", nullptr},
  };
  const std::string cannot_open = message_text(DADOZ_MSG_REGISTRY_FILE_OPEN);
  for (const Case &c : cases) {
    char *err = nullptr;
    EXPECT_EQ(ekdxrl(c.directory.c_str(), c.name, c.client, &err), nullptr) << c.what;
    EXPECT_EQ(take(err), cannot_open) << c.what;
  }
  // Nothing was made anywhere.
  EXPECT_EQ(
      std::distance(fs::recursive_directory_iterator(dir_), fs::recursive_directory_iterator()), 4);

  // A path of exactly 99 characters is fine.
  const std::size_t fixed = dir.size() + std::strlen("\\VEZIDIZ\\.RGS");
  // `fixed` is the path length without the registry name, 13 characters more than the directory.
  // The check comes before the subtraction, which would wrap in an unsigned type. With a directory
  // of 30 characters, fixed is 43, so 56 letters reach 99 and 57 reach 100.
  ASSERT_LT(fixed, 99u);
  const std::string fits(99 - fixed, 'n');
  char *err = nullptr;
  ekdx_registry *handle = ekdxrl(dir.c_str(), fits.c_str(), nullptr, &err);
  EXPECT_NE(handle, nullptr);
  EXPECT_EQ(err, nullptr);
  ekdxrr(handle);
  const std::string over(100 - fixed, 'n');
  EXPECT_EQ(ekdxrl(dir.c_str(), over.c_str(), nullptr, &err), nullptr);
  ekdxfm(err);
}

TEST_F(RegistryFileTest, ReadingStopsAtTheFirstRecordThatDoesNotFit) {
  // Three sound records that cover one flag, two flags, an empty list and a list of two. They must
  // survive whatever follows them.
  const char *good =
      "1 A root \"a\" \"1\" \"A\" 1 \"01/01/96 01:00:00 AM\" [] \"a\" true\n"
      "2 B A \"b\" \"1\" \"B\" 1 \"01/01/96 01:00:00 AM\" [A] \"b\" true true\n"
      "3 C A \"c\" \"1\" \"C\" 1 \"01/01/96 01:00:00 AM\" [B,A] \"c\" false\n";
  // Each tail is broken in its own way: the reference list in the first three, then a quoted flag,
  // a text that is no date, a missing flag and a quoted size. The last is a lone name where a
  // record starts with a number.
  const char *tails[] = {
      "4 D A \"d\" \"1\" \"D\" 1 \"01/01/96 01:00:00 AM\" [a b] \"d\" true\n",
      "4 D A \"d\" \"1\" \"D\" 1 \"01/01/96 01:00:00 AM\" [a,] \"d\" true\n",
      "4 D A \"d\" \"1\" \"D\" 1 \"01/01/96 01:00:00 AM\" [\"a\"] \"d\" true\n",
      "4 D A \"d\" \"1\" \"D\" 1 \"01/01/96 01:00:00 AM\" [] \"d\" \"true\"\n",
      "4 D A \"d\" \"1\" \"D\" 1 \"yesterday\" [] \"d\" true\n",
      "4 D A \"d\" \"1\" \"D\" 1 \"01/01/96 01:00:00 AM\" [] \"d\"\n",
      "4 D A \"d\" \"1\" \"D\" \"1\" \"01/01/96 01:00:00 AM\" [] \"d\" true\n",
      "D\n",
  };
  for (const char *tail : tails) {
    write_file(main_file(), std::string(good) + tail);
    const std::string text = read_file(main_file());
    ekdx_registry *handle = load();
    EXPECT_EQ(names(handle), (Names{"A", "B", "C"})) << tail;
    EXPECT_EQ(references(handle, "C"), (Names{"B", "A"}));
    EXPECT_EQ(get(ekdxrgst, handle, "C"), "FALSE");
    // Saving would lose the record and all after it: refused, file whole.
    ASSERT_EQ(set(ekdxrsv, handle, "A", "2"), DADOZ_OK);
    // The change made just above matters: an unchanged registry gives the save nothing to write,
    // and the refusal is about writing.
    EXPECT_EQ(ekdxrs(handle), DADOZ_PARTIAL_LOAD) << tail;
    EXPECT_EQ(read_file(main_file()), text);
    ekdxrr(handle);
  }
  // A single flag at the very end of the file reads normally and the file
  // saves.
  write_file(main_file(), good);
  ekdx_registry *handle = load();
  EXPECT_EQ(names(handle), (Names{"A", "B", "C"}));
  ASSERT_EQ(set(ekdxrsv, handle, "A", "2"), DADOZ_OK);
  EXPECT_EQ(ekdxrs(handle), DADOZ_OK);
  ekdxrr(handle);
}

// --- Saving -----------------------------------------------------------------

TEST_F(RegistryFileTest, SaveRefusesAFileChangedByAnotherProgram) {
  ekdx_registry *handle = load();
  ASSERT_EQ(set(ekdxrsv, handle, "Setup", "9"), DADOZ_OK);

  // Same size, and the modification time put back to the very one recorded.
  const auto recorded = fs::last_write_time(main_file());
  std::string other = read_file(main_file());
  other[other.size() - 3] = 'X';
  write_file(main_file(), other);
  // Size and modification time now equal those recorded at loading. The refusal has to come from
  // some other trace of the change, so a check reduced to these two values fails here.
  fs::last_write_time(main_file(), recorded);
  EXPECT_EQ(ekdxrs(handle), DADOZ_FILE_CHANGED);
  EXPECT_EQ(read_file(main_file()), other);

  // Within the same second, at another fraction of it.
  fs::last_write_time(main_file(), recorded + std::chrono::microseconds(1));
  // A difference of one microsecond: a comparison in whole seconds can take the two times as
  // equal.
  EXPECT_EQ(ekdxrs(handle), DADOZ_FILE_CHANGED);
  EXPECT_EQ(read_file(main_file()), other);

  fs::remove(main_file());
  EXPECT_EQ(ekdxrs(handle), DADOZ_FILE_STATUS);
  EXPECT_FALSE(fs::exists(main_file()));
  ekdxrr(handle);
}

TEST_F(RegistryFileTest, SaveRefusesValuesThatDoNotReadBack) {
  // 2049 characters, already more than a text read from the file may have.
  const std::string too_long(2049, 'x');
  struct Case {
    const char *what;
    Setter setter;
    const char *text;
  };
  // The setters accept these texts, and the save is where they are refused, since they would be
  // lost or altered on reading back. An unreadable number is stored as absent, and an absent
  // number cannot be written.
  const Case cases[] = {
      {"a double quote", ekdxrsv, "say \"hi\""},
      {"a double quote in the description", ekdxrsc, "\""},
      {"an absent number", ekdxrsi, "12x"},
      {"an absent size", ekdxrss, "big"},
      {"a parent with a space", ekdxrsp, "two words"},
      {"a parent that is a keyword", ekdxrsp, "Mark"},
      {"no parent", ekdxrsp, nullptr},
      {"a line end that text mode changes", ekdxrsb, "a\r\nb"},
      {"a text too long to read", ekdxrsf, too_long.c_str()},
  };
  const std::string text = read_file(main_file());
  for (const Case &c : cases) {
    ekdx_registry *handle = load();
    ASSERT_EQ(set(c.setter, handle, "Setup", c.text), DADOZ_OK) << c.what;
    EXPECT_EQ(ekdxrs(handle), DADOZ_UNWRITABLE_VALUE) << c.what;
    EXPECT_EQ(read_file(main_file()), text) << c.what;
    ekdxrr(handle);
  }
  // Inserted entries: a name that is not a name, a date that is not a date.
  ekdx_registry *handle = load();
  char *err = nullptr;
  ASSERT_EQ(ekdxri(handle, "two words", "1", "root", "f", "v", "b", "1", "01/01/96 01:00:00 AM",
                   "0", &err),
            DADOZ_OK);
  EXPECT_EQ(ekdxrs(handle), DADOZ_UNWRITABLE_VALUE);
  // Taken out again so that the next refusal can be blamed on the date of Late alone.
  ASSERT_EQ(ekdxrd(handle, "two words", &err), DADOZ_OK);
  ASSERT_EQ(ekdxri(handle, "Late", "1", "root", "f", "v", "b", "1", "soon", "0", &err), DADOZ_OK);
  EXPECT_EQ(ekdxrs(handle), DADOZ_UNWRITABLE_VALUE);
  EXPECT_EQ(read_file(main_file()), text);
  ASSERT_EQ(ekdxrd(handle, "Late", &err), DADOZ_OK);
  // With both entries deleted the registry is writable again: the refusals left the handle in
  // working order and the file in the state recorded.
  EXPECT_EQ(ekdxrs(handle), DADOZ_OK);
  ekdxrr(handle);
}

TEST_F(RegistryFileTest, AFailedSaveLeavesTheOldFileWhole) {
  using dadoz::FileOp;
  const std::string text = read_file(main_file());
  // One pass for each step at which the save is made to fail, with a handle and a file that start
  // the same each time.
  for (FileOp op : {FileOp::create, FileOp::write, FileOp::flush, FileOp::rename}) {
    ekdx_registry *handle = load();
    ASSERT_EQ(set(ekdxrsv, handle, "Setup", "9"), DADOZ_OK);
    dadoz::file_testing::fail_at(op, 1);
    EXPECT_NE(ekdxrs(handle), DADOZ_OK) << static_cast<int>(op);
    dadoz::file_testing::reset();
    EXPECT_EQ(read_file(main_file()), text);
    // One file in the directory: the failed save leaves no half-written companion beside MAIN.RGS.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "VEZIDIZ"), fs::directory_iterator()), 1);
    // The same handle saves once the failure is gone, so a failed save must keep the change
    // pending and leave the recorded file state valid.
    EXPECT_EQ(ekdxrs(handle), DADOZ_OK);
    EXPECT_NE(read_file(main_file()), text);
    ekdxrr(handle);
    write_file(main_file(), text);
  }
}

// --- Insert, delete, getters and setters --------------------------------------

TEST_F(RegistryFileTest, InsertGivesTheDefaultsAndTheModeOfItsSource) {
  ekdx_registry *handle = load();
  // Insert takes a mode source and maps it: "4" gives mode 1, and "3", "x" or null leaves the mode
  // absent without stopping the insert. ekdxrsm differs, as it stores the number it is given.
  const struct {
    const char *mode_text;
    const char *mode;  // "<null>": absent
  } modes[] = {{"0", "0"}, {"1", "0"},      {"2", "2"},      {"3", "<null>"},
               {"4", "1"}, {"5", "<null>"}, {"x", "<null>"}, {nullptr, "<null>"}};
  int i = 0;
  for (const auto &m : modes) {
    const std::string name = "New" + std::to_string(i++);
    char *err = nullptr;
    ASSERT_EQ(ekdxri(handle, name.c_str(), "12x", "Setup", "n.exe", "1", "New", "3K",
                     "01/02/03 04:05:06 PM", m.mode_text, &err),
              DADOZ_OK);
    int32_t code = -1;
    std::string err_text;
    EXPECT_EQ(get(ekdxrgm, handle, name.c_str(), &code, &err_text), m.mode) << i;
    if (std::string(m.mode) == "<null>") {
      EXPECT_EQ(code, DADOZ_REGISTRY_FIELD_ABSENT);
      EXPECT_EQ(err_text, message_text(DADOZ_MSG_REGISTRY_MODE_ABSENT));
    }
  }
  int32_t code = -1;
  EXPECT_EQ(get(ekdxrgi, handle, "New0", &code), "<null>");
  EXPECT_EQ(code, DADOZ_REGISTRY_FIELD_ABSENT);
  // 3K is 3 * 1024.
  EXPECT_EQ(get(ekdxrgs, handle, "New0"), "3072");
  EXPECT_EQ(get(ekdxrgp, handle, "New0"), "Setup");
  // An inserted entry starts with both flags FALSE, no references and an empty description.
  // Reading from a file differs: a record with one flag gets visible TRUE.
  EXPECT_EQ(get(ekdxrgvs, handle, "New0"), "FALSE");
  EXPECT_EQ(get(ekdxrgst, handle, "New0"), "FALSE");
  EXPECT_EQ(get(ekdxrgc, handle, "New0"), "");
  EXPECT_EQ(references(handle, "New0"), Names{});

  // A name that differs only in letter case is the same name.
  char *err = nullptr;
  EXPECT_EQ(
      ekdxri(handle, "SETUP", "1", "root", "f", "v", "b", "1", "01/01/96 01:00:00 AM", "0", &err),
      DADOZ_REGISTRY_EXISTS);
  EXPECT_EQ(take(err), message_text(DADOZ_MSG_ITEM_EXISTS));
  // The 4 loaded entries and the 8 new ones: the refused SETUP added nothing.
  EXPECT_EQ(names(handle).size(), 12u);
  ekdxrr(handle);
}

TEST_F(RegistryFileTest, SettersConvertTheirText) {
  ekdx_registry *handle = load();
  struct Case {
    Setter setter;
    Getter getter;
    const char *text;
    const char *got;
    int32_t code;
  };
  // A setter reports success even if the text does not convert; the field then becomes absent,
  // which the getter tells. 4294967295 is the largest 32-bit number, so one more is absent and not
  // wrapped to 0. 2M is 2 * 1024 * 1024. A null parent is absent, a null description is empty. Of
  // the flag texts tried, those spelling true, in whatever letter case, give TRUE.
  const Case cases[] = {
      {ekdxrsi, ekdxrgi, " 42 ", "42", DADOZ_OK},
      {ekdxrsi, ekdxrgi, "4294967295", "4294967295", DADOZ_OK},
      {ekdxrsi, ekdxrgi, "4294967296", "<null>", DADOZ_REGISTRY_FIELD_ABSENT},
      {ekdxrss, ekdxrgs, "2M", "2097152", DADOZ_OK},
      {ekdxrss, ekdxrgs, "12x", "<null>", DADOZ_REGISTRY_FIELD_ABSENT},
      {ekdxrsm, ekdxrgm, "4", "4", DADOZ_OK},  // stored as given, not mapped
      {ekdxrsm, ekdxrgm, "x", "<null>", DADOZ_REGISTRY_FIELD_ABSENT},
      {ekdxrsp, ekdxrgp, "Alpha", "Alpha", DADOZ_OK},
      {ekdxrsp, ekdxrgp, nullptr, "<null>", DADOZ_NOT_FOUND},
      {ekdxrsv, ekdxrgv, "7.1", "7.1", DADOZ_OK},
      {ekdxrsb, ekdxrgb, "Label", "Label", DADOZ_OK},
      {ekdxrsf, ekdxrgf, "%X%.exe", "%X%.exe", DADOZ_OK},
      {ekdxrsc, ekdxrgc, "", "", DADOZ_OK},
      {ekdxrsc, ekdxrgc, nullptr, "", DADOZ_OK},
      {ekdxrsvs, ekdxrgvs, "true", "TRUE", DADOZ_OK},
      {ekdxrsvs, ekdxrgvs, "yes", "FALSE", DADOZ_OK},
      {ekdxrsst, ekdxrgst, "TrUe", "TRUE", DADOZ_OK},
      {ekdxrsst, ekdxrgst, nullptr, "FALSE", DADOZ_OK},
  };
  // One handle serves all cases, so a setter works on what the earlier ones left.
  for (const Case &c : cases) {
    EXPECT_EQ(set(c.setter, handle, "setup", c.text), DADOZ_OK);
    int32_t code = -1;
    EXPECT_EQ(get(c.getter, handle, "Setup", &code), c.got) << (c.text ? c.text : "null");
    EXPECT_EQ(code, c.code) << (c.text ? c.text : "null");
  }
  ekdxrr(handle);
}

TEST_F(RegistryFileTest, UnknownNamesNullHandlesAndTheirMessages) {
  ekdx_registry *handle = load();
  const std::string not_found = message_text(DADOZ_MSG_REGISTRY_ENTRY_NOT_FOUND);
  // Guards the comparisons below: if the message had no text, two missing texts would compare
  // equal.
  ASSERT_NE(not_found, "<null>");
  // These functions look the entry up first, and a null handle has no entries, so it gives the
  // same code and message as an unknown name.
  for (ekdx_registry *h : {handle, static_cast<ekdx_registry *>(nullptr)}) {
    for (Getter getter : kAllGetters) {
      int32_t code = -1;
      std::string err_text;
      get(getter, h, "Nobody", &code, &err_text);
      EXPECT_EQ(code, DADOZ_NOT_FOUND);
      EXPECT_EQ(err_text, not_found);
    }
    char *err = nullptr;
    EXPECT_EQ(ekdxrsv(h, "Nobody", "1", &err), DADOZ_NOT_FOUND);
    EXPECT_EQ(take(err), not_found);
    uint16_t count = 9;
    char **array = nullptr;
    EXPECT_EQ(ekdxrgr(h, "Nobody", &count, &array, &err), DADOZ_NOT_FOUND);
    EXPECT_EQ(take(err), not_found);
    EXPECT_EQ(ekdxrsr(h, "Nobody", 0, nullptr, &err), DADOZ_NOT_FOUND);
    EXPECT_EQ(take(err), not_found);
  }
  char *err = nullptr;
  EXPECT_EQ(ekdxrd(handle, "Nobody", &err), DADOZ_NOT_FOUND);
  EXPECT_EQ(take(err), not_found);

  // A null handle where no lookup comes first.
  uint16_t count = 9;
  char **array = nullptr;
  EXPECT_EQ(ekdxrln(nullptr, &array, &count, &err), DADOZ_REGISTRY_NULL_HANDLE);
  EXPECT_EQ(take(err), message_text(DADOZ_MSG_REGISTRY_HANDLE));
  EXPECT_EQ(
      ekdxri(nullptr, "X", "1", "root", "f", "v", "b", "1", "01/01/96 01:00:00 AM", "0", &err),
      DADOZ_REGISTRY_NULL_HANDLE);
  EXPECT_EQ(take(err), message_text(DADOZ_MSG_REGISTRY_HANDLE));
  EXPECT_EQ(ekdxrd(nullptr, "X", &err), DADOZ_REGISTRY_NULL_HANDLE);
  EXPECT_EQ(take(err), message_text(DADOZ_MSG_NOMEM));
  EXPECT_EQ(ekdxrs(nullptr), DADOZ_REGISTRY_NULL_HANDLE);
  EXPECT_EQ(ekdxrr(nullptr), DADOZ_OK);

  // The getters of absent values, each with its message and code.
  const struct {
    Setter setter;
    const char *text;
    Getter getter;
    int32_t message;
    int32_t code;
  } absent[] = {
      {ekdxrsi, "x", ekdxrgi, DADOZ_MSG_REGISTRY_NUMBER_ABSENT, DADOZ_REGISTRY_FIELD_ABSENT},
      {ekdxrsp, nullptr, ekdxrgp, DADOZ_MSG_REGISTRY_PARENT_ABSENT, DADOZ_NOT_FOUND},
      {ekdxrss, "x", ekdxrgs, DADOZ_MSG_REGISTRY_SIZE_ABSENT, DADOZ_REGISTRY_FIELD_ABSENT},
      {ekdxrsm, "x", ekdxrgm, DADOZ_MSG_REGISTRY_MODE_ABSENT, DADOZ_REGISTRY_FIELD_ABSENT},
  };
  // The setters succeed and leave the field absent. An absent parent shares its code with an
  // unknown entry, so the message is what tells the two apart.
  for (const auto &a : absent) {
    EXPECT_EQ(set(a.setter, handle, "Alpha", a.text), DADOZ_OK);
    int32_t code = -1;
    std::string err_text;
    EXPECT_EQ(get(a.getter, handle, "Alpha", &code, &err_text), "<null>");
    EXPECT_EQ(code, a.code);
    EXPECT_EQ(err_text, message_text(a.message));
  }
  ekdxrr(handle);
}

TEST_F(RegistryFileTest, DuplicateNamesUseTheLastAndDeleteTheFirst) {
  write_file(main_file(),
             "1 Dup root \"a\" \"first\" \"A\" 1 \"01/01/96 01:00:00 AM\" [] \"a\" true\n"
             "2 Ref root \"r\" \"1\" \"R\" 1 \"01/01/96 01:00:00 AM\" [dup] \"r\" true\n"
             "3 DUP root \"b\" \"second\" \"B\" 1 \"01/01/96 01:00:00 AM\" [] \"b\" true\n");
  ekdx_registry *handle = load();
  EXPECT_EQ(get(ekdxrgv, handle, "dup"), "second");
  char *err = nullptr;
  // Lookup takes the last of a name and delete the first, so this removes record 1. The value read
  // by name does not change, and record 3 stays behind Ref in the list.
  ASSERT_EQ(ekdxrd(handle, "Dup", &err), DADOZ_OK);
  EXPECT_EQ(get(ekdxrgv, handle, "dup"), "second");
  // The reference was to the last of the name, which is still there.
  // (An atom keeps the text first met: both entries are named "Dup".)
  EXPECT_EQ(references(handle, "Ref"), Names{"Dup"});
  EXPECT_EQ(get(ekdxrgv, handle, "Dup"), "second");
  EXPECT_EQ(names(handle), (Names{"Ref", "Dup"}));
  ekdxrr(handle);
}

// --- References -------------------------------------------------------------

// A reference names the last entry of its name anywhere in the file: one
// read before or after it, the entry itself; names of no entry are dropped.
// Each entry counts the cells that refer to it, so deleting one leaves no
// cell behind.
TEST_F(RegistryFileTest, ReferencesResolveToEntriesBeforeAndAfterThem) {
  write_file(main_file(),
             "1 A root \"a\" \"1\" \"A\" 1 \"01/01/96 01:00:00 AM\" [C,b,zz,A] \"a\" true\n"
             "2 B root \"b\" \"1\" \"B\" 1 \"01/01/96 01:00:00 AM\" [A] \"b\" true\n"
             "3 C root \"c\" \"1\" \"C\" 1 \"01/01/96 01:00:00 AM\" [B,a,B] \"c\" true\n"
             "4 D root \"d\" \"1\" \"D\" 1 \"01/01/96 01:00:00 AM\" [] \"d\" true\n");
  ekdx_registry *handle = load();
  // (An atom keeps the text first met: "b" before the entry "B".)
  EXPECT_EQ(references(handle, "A"), (Names{"C", "b", "A"}));
  EXPECT_EQ(references(handle, "B"), Names{"A"});
  EXPECT_EQ(references(handle, "C"), (Names{"b", "A", "b"}));
  EXPECT_EQ(references(handle, "D"), Names{});
  char *err = nullptr;
  // Takes b out of A's list and both b cells out of C's: b, A, b becomes A.
  ASSERT_EQ(ekdxrd(handle, "B", &err), DADOZ_OK);
  EXPECT_EQ(references(handle, "A"), (Names{"C", "A"}));
  EXPECT_EQ(references(handle, "C"), Names{"A"});
  ASSERT_EQ(ekdxrd(handle, "A", &err), DADOZ_OK);
  EXPECT_EQ(references(handle, "C"), Names{});
  ekdxrr(handle);
}

// The file may hold a list longer than the 16-bit count can tell: it is
// refused whole rather than handed out cut, and saved whole.
TEST_F(RegistryFileTest, AReferenceListLongerThanTheCountIsRefusedNotCut) {
  // 65535 is the largest count the 16-bit result can hold; 65536 would wrap to 0.
  for (const std::size_t length : {65535u, 65536u}) {
    SCOPED_TRACE(length);
    std::string list = "A";
    // Starts at 1 because the first A is already in place.
    for (std::size_t i = 1; i < length; ++i) list += ",A";
    write_file(main_file(),
               "1 A root \"a\" \"1\" \"A\" 1 \"01/01/96 01:00:00 AM\" [" + list + "] \"a\" true\n");
    ekdx_registry *handle = load();
    char **array = nullptr;
    uint16_t count = 99;
    char *err = nullptr;
    const int32_t code = ekdxrgr(handle, "A", &count, &array, &err);
    if (length == 65535) {
      EXPECT_EQ(code, DADOZ_OK);
      EXPECT_EQ(take_array(array, count).size(), 65535u);
    } else {
      // The refusal still writes its results: count goes from 99 to 0, with no array to free.
      EXPECT_EQ(code, DADOZ_NOMEM);
      EXPECT_EQ(take(err), message_text(DADOZ_MSG_NOMEM));
      EXPECT_EQ(count, 0);
      EXPECT_EQ(array, nullptr);
    }
    ASSERT_EQ(set(ekdxrsv, handle, "A", "2"), DADOZ_OK);
    ASSERT_EQ(ekdxrs(handle), DADOZ_OK);
    // The limit lies in the getter's result, not in the stored list, which goes to the file in
    // full.
    EXPECT_NE(read_file(main_file()).find("[" + list + "]"), std::string::npos);
    ekdxrr(handle);
  }
}

TEST_F(RegistryFileTest, ReferencesAreHeldInTheReverseOfTheGivenOrder) {
  ekdx_registry *handle = load();
  // Reversal puts x first, then Gamma, then Beta, and x is dropped because it is no entry. The
  // names come back in the entries' spelling, so "beta" reads as Beta.
  ASSERT_EQ(set_references(handle, "Setup", {"beta", "Gamma", "x"}), DADOZ_OK);
  EXPECT_EQ(references(handle, "Setup"), (Names{"Gamma", "Beta"}));
  ASSERT_EQ(set_references(handle, "Setup", {}), DADOZ_OK);
  EXPECT_EQ(references(handle, "Setup"), Names{});
  // An entry may refer to itself.
  ASSERT_EQ(set_references(handle, "Setup", {"Alpha", "Setup"}), DADOZ_OK);
  ASSERT_EQ(ekdxrs(handle), DADOZ_OK);
  EXPECT_NE(read_file(main_file()).find("[Setup,Alpha]"), std::string::npos);
  ekdxrr(handle);
}

TEST_F(RegistryFileTest, DeletingAnEntryRemovesItFromEveryReferenceList) {
  ekdx_registry *handle = load();
  ASSERT_EQ(set_references(handle, "Gamma", {"Setup", "Alpha", "Setup"}), DADOZ_OK);
  char *err = nullptr;
  // Empties Alpha's list, shortens Beta's to Alpha and removes both Setup cells from Gamma's.
  ASSERT_EQ(ekdxrd(handle, "setup", &err), DADOZ_OK);
  EXPECT_EQ(references(handle, "Alpha"), Names{});
  EXPECT_EQ(references(handle, "Beta"), Names{"Alpha"});
  EXPECT_EQ(references(handle, "Gamma"), Names{"Alpha"});
  // A name that no longer resolves is dropped when references are set.
  ASSERT_EQ(set_references(handle, "Beta", {"Setup", "Gamma"}), DADOZ_OK);
  EXPECT_EQ(references(handle, "Beta"), Names{"Gamma"});
  // An entry referring to itself can be deleted.
  ASSERT_EQ(set_references(handle, "Alpha", {"Alpha", "Gamma"}), DADOZ_OK);
  ASSERT_EQ(ekdxrd(handle, "Alpha", &err), DADOZ_OK);
  EXPECT_EQ(references(handle, "Gamma"), Names{});
  ASSERT_EQ(ekdxrs(handle), DADOZ_OK);
  const std::string text = read_file(main_file());
  EXPECT_NE(text.find(" [Gamma] "), std::string::npos);
  EXPECT_NE(text.find(" [] "), std::string::npos);
  // The search includes the bracket or comma in front, so it finds names in reference lists and
  // not in the parent column, where Setup and Alpha may still stand.
  for (const char *gone : {"[Setup", ",Setup", "[Alpha", ",Alpha"}) {
    EXPECT_EQ(text.find(gone), std::string::npos) << gone;
  }
  ekdxrr(handle);
}

TEST_F(RegistryFileTest, TheCountNeverWraps) {
  // Inserting: the 65536th entry is refused.
  ekdx_registry *handle = load("FULL");
  char *err = nullptr;
  std::string file_text;
  // Fills the registry to the largest 16-bit count, e0 to e65534, and collects the same names as
  // file text in which each record refers to e0.
  for (int i = 0; i < 65535; ++i) {
    const std::string name = "e" + std::to_string(i);
    ASSERT_EQ(ekdxri(handle, name.c_str(), "1", "root", "f", "v", "b", "1", "01/01/96 01:00:00 AM",
                     "0", &err),
              DADOZ_OK);
    file_text +=
        "1 " + name + " root \"f\" \"v\" \"b\" 1 \"01/01/96 01:00:00 AM\" [e0] \"\" true\n";
  }
  EXPECT_EQ(ekdxri(handle, "one_more", "1", "root", "f", "v", "b", "1", "01/01/96 01:00:00 AM", "0",
                   &err),
            DADOZ_NOMEM);
  EXPECT_EQ(take(err), message_text(DADOZ_MSG_NOMEM));
  EXPECT_EQ(names(handle).size(), 65535u);
  ekdxrr(handle);

  // Loading: reading stops after 65535 entries, and the handle is not saved
  // over the rest. Deleting the entry all others refer to reaches them all.
  file_text += "2 last root \"f\" \"v\" \"b\" 1 \"01/01/96 01:00:00 AM\" [] \"\" true\n";
  write_file(main_file(), file_text);
  handle = load();
  // e65534 is the 65535th record and the final one read; the record named "last" comes after it
  // and is not found.
  EXPECT_EQ(get(ekdxrgi, handle, "E65534"), "1");
  EXPECT_EQ(get(ekdxrgi, handle, "last"), "<null>");
  EXPECT_EQ(references(handle, "e65534"), Names{"e0"});
  ASSERT_EQ(ekdxrd(handle, "e0", &err), DADOZ_OK);
  EXPECT_EQ(references(handle, "e65534"), Names{});
  // Still refused, although the delete has made room: what counts is that the load left a record
  // unread.
  EXPECT_EQ(ekdxrs(handle), DADOZ_PARTIAL_LOAD);
  ekdxrr(handle);
}

// --- Out of memory --------------------------------------------------------------

TEST_F(RegistryFileTest, OutOfMemoryFailsCleanly) {
  const std::string text = read_file(main_file());
  bool loaded_whole = false;
  // Lets the n-th allocation of a load fail, for n from 1 upwards, until a load gets through
  // without meeting the failure. The bound of 5000 ends the loop if that does not happen, and the
  // check after it reports so.
  for (uint64_t n = 1; !loaded_whole && n < 5000; ++n) {
    dadoz::alloc_testing::fail_at(n);
    char *err = nullptr;
    ekdx_registry *handle = ekdxrl(win(dir_).c_str(), "MAIN", nullptr, &err);
    const bool failed = dadoz::alloc_testing::failed();
    dadoz::alloc_testing::fail_at(0);
    ekdxfm(err);
    // A handle alone does not prove a whole load, so success counts only if no allocation failed.
    if (handle != nullptr) {
      if (!failed) loaded_whole = true;
      ekdxrr(handle);
    }
  }
  EXPECT_TRUE(loaded_whole);

  for (uint64_t n = 1; n < 300; ++n) {
    ekdx_registry *handle = load();
    ASSERT_NE(handle, nullptr);
    char *err = nullptr;
    dadoz::alloc_testing::fail_at(n);
    // The calls run on regardless of each other's result. If this insert fails, for instance,
    // Delta is no entry and is dropped from the references set next.
    const int32_t inserted = ekdxri(handle, "Delta", "1", "Setup", "d", "1", "D", "1",
                                    "01/01/96 01:00:00 AM", "0", &err);
    ekdxfm(err);
    const char *refs[] = {"Delta", "Alpha"};
    const int32_t referred = ekdxrsr(handle, "Beta", 2, refs, &err);
    ekdxfm(err);
    uint16_t count = 0;
    char **array = nullptr;
    const int32_t listed = ekdxrgr(handle, "Beta", &count, &array, &err);
    ekdxfm(err);
    take_array(array, count);
    const int32_t named = ekdxrln(handle, &array, &count, &err);
    ekdxfm(err);
    take_array(array, count);
    const int32_t deleted = ekdxrd(handle, "Alpha", &err);
    ekdxfm(err);
    const int32_t saved = ekdxrs(handle);
    const bool failed = dadoz::alloc_testing::failed();
    dadoz::alloc_testing::fail_at(0);
    // Beta and Alpha exist in any case and Delta is new, so running out of memory is the one
    // failure allowed.
    for (int32_t code : {inserted, referred, named, deleted}) {
      EXPECT_TRUE(code == DADOZ_OK || code == DADOZ_NOMEM) << n << " " << code;
    }
    EXPECT_TRUE(listed == DADOZ_OK || listed == DADOZ_NOMEM ||
                listed == DADOZ_REGISTRY_FIELD_ABSENT)
        << n;
    // With these two codes the new text may already be in place, so the old text is demanded for
    // the other codes only.
    if (saved != DADOZ_OK && saved != DADOZ_FILE_STATUS) {
      EXPECT_EQ(read_file(main_file()), text) << n << " " << saved;
    }
    ekdxrr(handle);
    if (saved == DADOZ_OK || saved == DADOZ_FILE_STATUS) write_file(main_file(), text);
    // No failure was met, so n is past the last allocation of the sequence and larger values would
    // repeat the same run.
    if (!failed) break;
  }
}

}  // namespace
