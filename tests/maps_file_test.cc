// The map-file functions through the public header: load, list, count,
// insert, delete, get, set, save and release, with their codes, and the
// save's refusals.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "dadoz.h"
#include "frame/library.h"
#include "frame/message_context.h"
#include "maps_test_files.h"
#include "platform/file_testing.h"
#include "runtime/alloc.h"

namespace dadoz {
namespace {

using maps_testing::read_file;
using maps_testing::take_array;
using maps_testing::take_text;
using maps_testing::TempDir;
using maps_testing::windows_form;
using maps_testing::write_file;

// The test data directory comes from the build as a string literal, which the compiler joins to
// "/maps/". Tests that change a map copy the file into their temporary directory first, so the
// fixtures stay as they are.
const std::string kData = DADOZ_TEST_DATA "/maps/";

// Declared ahead of its definition because RefusesPathsItCannotHold compares messages earlier in
// the file.
std::string message_text(std::int32_t number);

// Gives each test an unused path in its own temporary directory and one map handle. A test loads
// through load or load_text, stores the result in map itself, and then uses the helpers, which act
// on map.
class MapFile : public maps_testing::Library {
 protected:
  // DADOZ_PLATFORM is cleared so that a load with code 0 follows the running system and not a
  // value left in the tester's environment or by an earlier test.
  void SetUp() override {
    Library::SetUp();
    testing::set_environment("DADOZ_PLATFORM", std::nullopt);
    path = dir.file("setup.map");
  }
  // The map goes before the base class is torn down. The check is an expectation, not an
  // assertion, so a failing release still lets Library::TearDown run.
  void TearDown() override {
    if (map != nullptr) {
      EXPECT_EQ(ekdxmr(map), 0);
    }
    Library::TearDown();
  }

  // Loads `path` (in Windows form) with `code`.
  ekdx_map *load(std::int32_t code = 912) {
    // The message is dropped, so a failed load shows here as a null handle alone; tests that look
    // at the text call ekdxml themselves. The handle belongs to the caller and is not put into
    // map.
    char *err = nullptr;
    ekdx_map *loaded = ekdxml(windows_form(path).c_str(), &err, code);
    ekdxfm(err);
    return loaded;
  }
  // Writes `text` to `path` and loads it.
  ekdx_map *load_text(const std::string &text, std::int32_t code = 912) {
    // Whatever the file held is replaced before the load, so a loop can call this again and start
    // each round from known content.
    write_file(path, text);
    return load(code);
  }

  // Inserts into map and returns the index ekdxmi reports, which counts from 1 within the group
  // and subgroup. With exe, dll, EXE inserted in that order into one group the results are 1, 1
  // and 2.
  std::uint16_t insert(const char *group, const char *subgroup, const char *source = "a",
                       const char *size = "1", const char *command = "") {
    std::uint16_t index = 0;
    EXPECT_EQ(ekdxmi(map, group, subgroup, &index, source, "C:\\D", size, "1", "1", "0", "", "",
                     command, "", ""),
              0);
    return index;
  }

  // Folds both outcomes into one string, so that a table can expect a value or a failure in the
  // same column: a stored size gives "3072", an absent one gives "code 127".
  std::string get(int32_t (*getter)(ekdx_map *, const char *, const char *, uint16_t, char **,
                                    char **),
                  const char *group, const char *subgroup, std::uint16_t n = 1) {
    char *out = nullptr;
    char *err = nullptr;
    const int32_t rc = getter(map, group, subgroup, n, &out, &err);
    ekdxfm(err);
    if (rc != 0) return "code " + std::to_string(rc);
    return take_text(out);
  }

  // Takes the handle as a parameter, unlike insert, for loops that keep their handle in a local
  // variable and leave map null.
  static void insert_into(ekdx_map *m) {
    std::uint16_t index = 0;
    EXPECT_EQ(
        ekdxmi(m, "BASE", "exe", &index, "a", "C:\\D", "1", "1", "1", "0", "", "", "", "", ""), 0);
  }

  // Lists the groups in map order, joined by commas as take_array gives them, so that order and
  // duplicates show in one comparison, as in "BASE,tools,tools".
  std::string group_names() {
    char **names = nullptr;
    std::uint16_t count = 0;
    char *err = nullptr;
    EXPECT_EQ(ekdxmgln(map, &names, &count, &err), 0);
    EXPECT_EQ(err, nullptr);
    return take_array(names, count);
  }

  TempDir dir;
  std::string path;
  // TearDown releases whatever this holds. A test that releases it must load again or set it to
  // null, or the same handle would be released twice.
  ekdx_map *map = nullptr;
};

TEST_F(MapFile, MissingFileIsCreatedEmpty) {
  map = load();
  ASSERT_NE(map, nullptr);
  EXPECT_TRUE(std::filesystem::exists(path));
  // The outputs start with values that are plainly wrong, so the checks below prove that an empty
  // map sets them to null and 0 and does not just leave them alone.
  char **names = reinterpret_cast<char **>(1);
  std::uint16_t count = 7;
  char *err = nullptr;
  EXPECT_EQ(ekdxmgln(map, &names, &count, &err), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(names, nullptr);
  // Nothing changed: the save writes nothing.
  EXPECT_EQ(ekdxms(map), 0);
  EXPECT_EQ(read_file(path), "");
}

TEST_F(MapFile, MalformedFileGivesNoHandleAndNoText) {
  // The four texts are a record that stops after its source, a string with no group before it, a
  // number where the subgroup string belongs, and a bare word x after the size.
  for (const char *text : {"BASE \"exe\" \"a\"", "\"x\"", "A 12", "A \"s\" \"a\" \"b\" 1 x"}) {
    write_file(path, text);
    // Starts non-null to show that a parse failure clears it. A file that cannot be opened does
    // give a message, as FailureCodesAndMessages checks.
    char *err = reinterpret_cast<char *>(1);
    EXPECT_EQ(ekdxml(windows_form(path).c_str(), &err, 912), nullptr) << text;
    EXPECT_EQ(err, nullptr) << text;
  }
}

TEST_F(MapFile, RefusesPathsItCannotHold) {
  const std::string long_part(1024, 'a');
  const std::string fits(1023, 'a');
  char *err = nullptr;
  // The cases are an empty name, a base name of 1024 characters, and an extension of 1024
  // characters after the short base name x.
  for (const std::string &bad : {std::string(), dir.file(long_part), dir.file("x." + long_part)}) {
    EXPECT_EQ(ekdxml(windows_form(bad).c_str(), &err, 912), nullptr);
    ekdxfm(err);
  }
  EXPECT_EQ(ekdxml(nullptr, &err, 912), nullptr);
  ekdxfm(err);
  // A path that names no file, with neither a base name nor an extension:
  // "." would be the standard input, "sub\." the directory sub, which the
  // joined parts would take for a file of that name. Refused with the
  // open message, the file named sub untouched.
  const std::string sub = dir.file("sub");
  const std::string sub_text = "#Name Subgroup Source Destination Size\nG \"exe\" \"A\" \"B\" 1\n";
  write_file(sub, sub_text);
  for (const std::string &bad : {std::string("."), windows_form(sub) + "\\."}) {
    ekdx_map *m = ekdxml(bad.c_str(), &err, 912);
    EXPECT_EQ(m, nullptr) << bad;
    // This must be an assertion, since building a std::string from a null pointer in the next
    // check is undefined.
    ASSERT_NE(err, nullptr) << bad;
    EXPECT_EQ(std::string(err), message_text(2671)) << bad;
    ekdxfm(err);
    err = nullptr;
    // A handle here means the expectation above has already failed; it is released so that the one
    // failure does not bring a second with it.
    if (m != nullptr) ekdxmr(m);
  }
  EXPECT_EQ(read_file(sub), sub_text);
  // A base name of 1023 characters is held (the file system may still refuse
  // to make it, which gives no handle either; nothing breaks).
  ekdx_map *m = ekdxml(windows_form(dir.file(fits.substr(0, 200))).c_str(), &err, 912);
  EXPECT_NE(m, nullptr);
  ekdxfm(err);
  EXPECT_EQ(ekdxmr(m), 0);
}

// A name may end in a dot. Windows takes "setup." for "setup"; elsewhere
// they are two files, and the one named is the one read and saved.
TEST_F(MapFile, APathEndingInADotIsTheFileLoadedAndSaved) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows drops a final dot from a file name";
#else
  const std::string other = dir.file("setup");
  // One component in the full layout, without its group name, so that the two files differ in
  // nothing but the group in front.
  const std::string record = " \"exe\" \"a\" \"b\" 1 true true true 1 1 0 \"\" \"\" \"\"\n";
  const std::string other_text = "OTHER" + record;
  write_file(other, other_text);
  // From here on load, load_text and the reads all use the dotted name, while other keeps the name
  // without the dot.
  path = dir.file("setup.");
  map = load_text("NAMED" + record);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(group_names(), "NAMED");
  // Changes the map so that the save has something to write.
  insert("NAMED", "exe");
  EXPECT_EQ(ekdxms(map), 0);
  EXPECT_EQ(read_file(other), other_text);
  EXPECT_EQ(ekdxmr(map), 0);
  map = load();
  ASSERT_NE(map, nullptr);
  char *count_err = nullptr;
  std::uint16_t count = 0;
  EXPECT_EQ(ekdxmgn(map, "NAMED", "exe", &count, &count_err), 0);
  ekdxfm(count_err);
  // One component came from the text and one from the insertion. A count of 1 would mean that the
  // save had gone to some other file.
  EXPECT_EQ(count, 2);
#endif
}

TEST_F(MapFile, FixtureLoadsChangesAndSavesAsExpected) {
  std::filesystem::copy_file(kData + "setup.map", path);
  // Code 0 leaves the choice of layout to the running system; the reload further down names 912
  // outright.
  map = load(0);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(group_names(), "BASE,HELP,EMPTY");

  // Group and subgroup are given in another case here than in the calls below, since names are
  // matched without regard to case.
  EXPECT_EQ(get(ekdxmgs, "base", "EXE", 1), "DISK1\\SETUP.EXE");
  EXPECT_EQ(get(ekdxmgp, "BASE", "exe", 1), "FALSE");  // never
  EXPECT_EQ(get(ekdxmgp, "BASE", "dll", 1), "TRUE");

  std::uint16_t index = 0;
  // BASE already has two exe components, so this one becomes the third. Its size "1K" is kept as 1
  // * 1024, which the getter shows after the reload as "1024".
  ASSERT_EQ(ekdxmi(map, "BASE", "EXE", &index, "disk1/extra.exe", "%HOME%/bin/extra.exe ", "1K",
                   "1", "1", "0", "Sample", "Extra", "extra.exe --long-command-line", "x", "y"),
            0);
  EXPECT_EQ(index, 3);
  char *err = nullptr;
  EXPECT_EQ(ekdxmsz(map, "BASE", "dll", 1, "70000", &err), 0);
  EXPECT_EQ(ekdxmsi(map, "HELP", "hlp", 1, "true", &err), 0);
  // Removing the second exe component moves the one just inserted from index 3 to 2, which is
  // where the check after the reload looks for it.
  EXPECT_EQ(ekdxmd(map, "BASE", "exe", 2, &err), 0);  // tool.exe
  EXPECT_EQ(ekdxmss(map, "HELP", "hlp", 1, "DISK2\\GUIDE2.HLP", &err), 0);
  // The group text is a path, so the new group takes its base name, extras, as the next list of
  // groups shows.
  EXPECT_EQ(ekdxmi(map, "C:\\MAPS\\extras.grp", "x", &index, "a.txt", "c:\\x\\a.txt", "10", "1",
                   "1", "0", "", "", "", "", ""),
            0);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(group_names(), "BASE,HELP,EMPTY,extras");

  ASSERT_EQ(ekdxms(map), 0);
  const std::string expected = read_file(kData + "setup_saved.map");
  EXPECT_EQ(read_file(path), maps_testing::with_system_line_ends(expected));

  // The saved file loads again and saves to the same bytes, but for the
  // group without components, which was not written.
  EXPECT_EQ(ekdxmr(map), 0);
  map = load(912);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(group_names(), "BASE,HELP,extras");
  EXPECT_EQ(get(ekdxmgz, "BASE", "EXE", 2), "1024");
  // The group exists but holds no such subgroup, so the code is that of a missing component and
  // not of a missing group.
  EXPECT_EQ(ekdxmsa(map, "HELP", "none", 1, "true", &err), DADOZ_COMPONENT_NOT_FOUND);
  ekdxfm(err);
  // A save of an unchanged map writes nothing, so one setter has to succeed before the comparison
  // can test the writer. The text is the one the expected file already holds, or the bytes could
  // not come out equal.
  ASSERT_EQ(ekdxmsd(map, "HELP", "hlp", 1, "C:\\HELP\\GUIDE.HLP", &err), 0);
  ASSERT_EQ(ekdxms(map), 0);
  std::string without_empty = expected;
  // The first save left a line end in the place of the empty group; after the reload that group is
  // gone and so is its line end. If the pattern were missing, erase would throw and the test would
  // fail.
  without_empty.erase(without_empty.find("\n\n\nextras"), 1);
  EXPECT_EQ(read_file(path), maps_testing::with_system_line_ends(without_empty));
}

TEST_F(MapFile, InsertionPlacesAfterTheSubgroupAndMakesGroups) {
  map = load();
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(insert("BASE", "exe", "1"), 1);
  EXPECT_EQ(insert("BASE", "dll", "2"), 1);
  // Finds the group and subgroup made above in spite of the other case, so the index is 2 and no
  // second group appears.
  EXPECT_EQ(insert("base", "EXE", "3"), 2);
  EXPECT_EQ(insert("BASE", "Exe", "4"), 3);
  std::uint16_t count = 0;
  char *err = nullptr;
  EXPECT_EQ(ekdxmgn(map, "BASE", "exe", &count, &err), 0);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(ekdxmgn(map, "BASE", "none", &count, &err), 0);
  EXPECT_EQ(count, 0);
  // Order: 1, 3, 4 (the exe run) then 2.
  EXPECT_EQ(get(ekdxmgs, "BASE", "exe", 2), "3");
  EXPECT_EQ(get(ekdxmgs, "BASE", "exe", 3), "4");
  char **names = nullptr;
  ASSERT_EQ(ekdxmsgln(map, "BASE", &names, &count, &err), 0);
  // The four components make two runs, and each run is listed under the spelling of its first
  // component, exe and not EXE.
  EXPECT_EQ(take_array(names, count), "exe,dll");

  // A group text is a path: its base name names the group, and a later
  // insertion with the same text does not find it.
  insert("tools.grp", "x");
  insert("tools.grp", "x");
  EXPECT_EQ(group_names(), "BASE,tools,tools");
  EXPECT_EQ(ekdxmgn(map, "tools", "x", &count, &err), 0);
  EXPECT_EQ(count, 1);  // the first group named tools

  // Paths are normalised on insertion, not by the setters.
  insert("N", "s", "c:/src/a.exe");
  // Insertion turned the slashes into backslashes and the letters into upper case; two lines on,
  // the setter's text comes back just as it was given.
  EXPECT_EQ(get(ekdxmgs, "N", "s"), "C:\\SRC\\A.EXE");
  EXPECT_EQ(ekdxmss(map, "N", "s", 1, "c:/src/b.exe", &err), 0);
  EXPECT_EQ(get(ekdxmgs, "N", "s"), "c:/src/b.exe");
  EXPECT_EQ(get(ekdxmgd, "N", "s"), "C:\\D");
}

TEST_F(MapFile, SubgroupRunsAreListedOncePerRun) {
  // The subgroups in file order are a, A, b, a. The first two differ in case alone and form one
  // run, so the list is a, b, a. E is a heading without components.
  map = load_text(
      "G \"a\" \"1\" \"d\" 1 true true true 1 1 0 \"\" \"\" \"\"\n"
      "  \"A\" \"2\" \"d\" 1 true true true 1 1 0 \"\" \"\" \"\"\n"
      "  \"b\" \"3\" \"d\" 1 true true true 1 1 0 \"\" \"\" \"\"\n"
      "  \"a\" \"4\" \"d\" 1 true true true 1 1 0 \"\" \"\" \"\"\n"
      "E\n");
  ASSERT_NE(map, nullptr);
  char **names = nullptr;
  std::uint16_t count = 0;
  char *err = nullptr;
  ASSERT_EQ(ekdxmsgln(map, "g", &names, &count, &err), 0);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(take_array(names, count), "a,b,a");
  names = reinterpret_cast<char **>(1);
  ASSERT_EQ(ekdxmsgln(map, "E", &names, &count, &err), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(names, nullptr);
  // An index counts matching components over the whole group, not within a run: for a they are
  // sources 1, 2 and 4, so the third is "4".
  EXPECT_EQ(get(ekdxmgs, "G", "a", 3), "4");
}

TEST_F(MapFile, GettersAndSettersOfEveryField) {
  map = load();
  ASSERT_NE(map, nullptr);
  // The size is the largest 32-bit unsigned number, ten digits long, and must come back whole.
  insert("G", "s", "src", "4294967295");
  using Getter = int32_t (*)(ekdx_map *, const char *, const char *, uint16_t, char **, char **);
  using Setter =
      int32_t (*)(ekdx_map *, const char *, const char *, uint16_t, const char *, char **);
  // The rows run in order on one component, so a row's before may be what an earlier row left:
  // "3k" is stored as 3 * 1024 = 3072, which the next row expects to find. There "12x" is accepted
  // by the setter but leaves the size absent, so the getter answers with code 127. For the flags,
  // "TrUe" counts as true and "yes" as false.
  const struct {
    const char *what;
    Getter getter;
    Setter setter;
    const char *before;
    const char *text;
    const char *after;
  } cases[] = {
      {"source", ekdxmgs, ekdxmss, "SRC", "x/y ", "x/y "},
      {"destination", ekdxmgd, ekdxmsd, "C:\\D", "%HOME%\\z", "%HOME%\\z"},
      {"size, ten digits", ekdxmgz, ekdxmsz, "4294967295", "3k", "3072"},
      {"size, not a number", ekdxmgz, ekdxmsz, "3072", "12x", "code 127"},
      {"instantiate", ekdxmgi, ekdxmsi, "FALSE", "true", "TRUE"},
      {"instantiate, yes", ekdxmgi, ekdxmsi, "TRUE", "yes", "FALSE"},
      {"append", ekdxmga, ekdxmsa, "FALSE", "TrUe", "TRUE"},
      {"compress", ekdxmgp, ekdxmsp, "FALSE", "TRUE", "TRUE"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(get(c.getter, "G", "s"), c.before);
    char *err = reinterpret_cast<char *>(1);
    // Index 0 reaches the first component here, the one the getter reads back with index 1. For
    // ekdxmd an index of 0 removes nothing.
    EXPECT_EQ(c.setter(map, "G", "S", 0, c.text, &err), 0);
    EXPECT_EQ(err, nullptr);
    EXPECT_EQ(get(c.getter, "g", "s"), c.after);
  }
}

// Every function's failure codes, for a null handle, a missing group and a
// missing component.
// The text of message `number` as the library gives it, or "(none)".
std::string message_text(std::int32_t number) {
  // Number 0 stands for no message and gives the same "(none)" that err_text gives for a null
  // pointer, so the two can be compared directly.
  if (number == 0) return "(none)";
  char *text = nullptr;
  error_text_fetch(library_messages(), number, &text);
  return take_text(text);
}

std::string err_text(char *err) {
  return err == nullptr ? "(none)" : take_text(err);
}

TEST_F(MapFile, FailureCodesAndMessages) {
  map = load();
  ASSERT_NE(map, nullptr);
  // G holds a single component in s, so index 2 below is the missing one.
  insert("G", "s");
  // Guards the table: if both numbers fetched the same text, matching messages would not tell one
  // failure from another.
  ASSERT_NE(message_text(DADOZ_MSG_GROUP_NOT_FOUND), message_text(DADOZ_MSG_MAP_HANDLE));
  using Call = std::function<int32_t(ekdx_map *, const char *, const char *, uint16_t, char **)>;
  // The functions differ in their parameters, so each is wrapped into the one Call shape, and a
  // single table and loop can drive them all.
  auto getter = [](auto f) -> Call {
    return [f](ekdx_map *m, const char *g, const char *s, uint16_t n, char **err) {
      // A failing getter must set its output to null, not leave the caller with a stale pointer;
      // the bogus start value makes the difference visible.
      char *out = reinterpret_cast<char *>(1);
      const int32_t rc = f(m, g, s, n, &out, err);
      if (rc != 0) {
        EXPECT_EQ(out, nullptr);
      } else {
        ekdxfm(out);
      }
      return rc;
    };
  };
  auto setter = [](auto f) -> Call {
    return [f](ekdx_map *m, const char *g, const char *s, uint16_t n, char **err) {
      return f(m, g, s, n, "1", err);
    };
  };
  // Group, subgroup and index are ignored, which is why this row of the table expects success in
  // the last two columns.
  const Call gln = [](ekdx_map *m, const char *, const char *, uint16_t, char **err) {
    char **names = nullptr;
    std::uint16_t count = 0;
    const int32_t rc = ekdxmgln(m, &names, &count, err);
    take_array(names, count);
    return rc;
  };
  const Call sgln = [](ekdx_map *m, const char *g, const char *, uint16_t, char **err) {
    char **names = nullptr;
    std::uint16_t count = 0;
    const int32_t rc = ekdxmsgln(m, g, &names, &count, err);
    take_array(names, count);
    return rc;
  };
  const Call gn = [](ekdx_map *m, const char *g, const char *s, uint16_t, char **err) {
    std::uint16_t count = 0;
    return ekdxmgn(m, g, s, &count, err);
  };
  // Deleting a component that is not there is no failure, so the table expects code 0 and no
  // message for it.
  const Call md = [](ekdx_map *m, const char *g, const char *s, uint16_t n, char **err) {
    return ekdxmd(m, g, s, n, err);
  };
  // Per function: code and message for a null handle, a missing group and a
  // missing component (the second component of subgroup s).
  struct Expect {
    int32_t code;
    int32_t message;
  };
  // A pair of zeros means success without a message. Apart from ekdxmgln, a null handle is
  // reported just like a missing group, with 126 and 2673. For a missing component ekdxmgz has its
  // own message, 2675, where the other getters give 2674.
  const struct {
    const char *what;
    Call call;
    Expect null_handle, no_group, no_component;
  } cases[] = {
      {"ekdxmgln", gln, {1013, 2672}, {0, 0}, {0, 0}},
      {"ekdxmsgln", sgln, {126, 2673}, {126, 2673}, {0, 0}},
      {"ekdxmgn", gn, {126, 2673}, {126, 2673}, {0, 0}},
      {"ekdxmd", md, {126, 2673}, {126, 2673}, {0, 0}},
      {"ekdxmgs", getter(ekdxmgs), {126, 2673}, {126, 2673}, {127, 2674}},
      {"ekdxmgd", getter(ekdxmgd), {126, 2673}, {126, 2673}, {127, 2674}},
      {"ekdxmgz", getter(ekdxmgz), {126, 2673}, {126, 2673}, {127, 2675}},
      {"ekdxmgi", getter(ekdxmgi), {126, 2673}, {126, 2673}, {127, 2674}},
      {"ekdxmga", getter(ekdxmga), {126, 2673}, {126, 2673}, {127, 2674}},
      {"ekdxmgp", getter(ekdxmgp), {126, 2673}, {126, 2673}, {127, 2674}},
      {"ekdxmss", setter(ekdxmss), {126, 2673}, {126, 2673}, {127, 2674}},
      {"ekdxmsd", setter(ekdxmsd), {126, 2673}, {126, 2673}, {127, 2674}},
      {"ekdxmsz", setter(ekdxmsz), {126, 2673}, {126, 2673}, {127, 2674}},
      {"ekdxmsi", setter(ekdxmsi), {126, 2673}, {126, 2673}, {127, 2674}},
      {"ekdxmsa", setter(ekdxmsa), {126, 2673}, {126, 2673}, {127, 2674}},
      {"ekdxmsp", setter(ekdxmsp), {126, 2673}, {126, 2673}, {127, 2674}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const struct {
      ekdx_map *m;
      const char *group;
      Expect expect;
    } calls[] = {
        {nullptr, "G", c.null_handle}, {map, "NOPE", c.no_group}, {map, "g", c.no_component}};
    for (const auto &k : calls) {
      // Starts non-null, so the calls that succeed must clear it to match "(none)".
      char *err = reinterpret_cast<char *>(1);
      EXPECT_EQ(k.expect.code, c.call(k.m, k.group, "S", 2, &err));
      EXPECT_EQ(err_text(err), message_text(k.expect.message));
    }
  }
  // The size getter's message also for a present component without size.
  char *err = nullptr;
  // The setter takes text that is no number and returns 0, leaving the size absent; the failure
  // comes from the getter.
  ASSERT_EQ(ekdxmsz(map, "G", "s", 1, "none", &err), 0);
  char *out = nullptr;
  EXPECT_EQ(ekdxmgz(map, "G", "s", 1, &out, &err), 127);
  EXPECT_EQ(err_text(err), message_text(2675));
  // ekdxmi, ekdxms and ekdxmr report by code alone.
  std::uint16_t index = 9;
  EXPECT_EQ(ekdxmi(nullptr, "G", "s", &index, "", "", "", "", "", "", "", "", "", "", ""),
            DADOZ_MAP_NULL_HANDLE);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(ekdxms(nullptr), DADOZ_MAP_NULL_HANDLE);
  EXPECT_EQ(ekdxmr(nullptr), DADOZ_MAP_NULL_HANDLE);
  // A load that cannot open its file.
  EXPECT_EQ(ekdxml("", &err, 912), nullptr);
  EXPECT_EQ(err_text(err), message_text(2671));
  // A load makes a missing file but not the directories above it, so this path cannot be opened.
  EXPECT_EQ(ekdxml(windows_form(dir.file("no/such/dir/x.map")).c_str(), &err, 912), nullptr);
  EXPECT_EQ(err_text(err), message_text(2671));
}

// The setters report a missing component and leave the map unmodified, so
// a save after them writes nothing; so do deletions that remove nothing.
TEST_F(MapFile, ChangesThatChangeNothingAreNotSaved) {
  std::filesystem::copy_file(kData + "setup.map", path);
  const std::string before = read_file(path);
  map = load();
  ASSERT_NE(map, nullptr);
  using Setter =
      int32_t (*)(ekdx_map *, const char *, const char *, uint16_t, const char *, char **);
  // BASE has two exe components, so index 3 is just past the last. Every setter is tried with a
  // missing component and with a missing group.
  for (Setter setter : {ekdxmss, ekdxmsd, ekdxmsz, ekdxmsi, ekdxmsa, ekdxmsp}) {
    char *err = nullptr;
    EXPECT_EQ(setter(map, "BASE", "exe", 3, "1", &err), DADOZ_COMPONENT_NOT_FOUND);
    ekdxfm(err);
    EXPECT_EQ(setter(map, "NOPE", "exe", 1, "1", &err), DADOZ_GROUP_NOT_FOUND);
    ekdxfm(err);
  }
  char *err = nullptr;
  // The three deletions that remove nothing are index 0, an index past the last, and a group
  // without components. Each returns 0.
  EXPECT_EQ(ekdxmd(map, "BASE", "exe", 0, &err), 0);
  EXPECT_EQ(ekdxmd(map, "BASE", "exe", 3, &err), 0);
  EXPECT_EQ(ekdxmd(map, "EMPTY", "exe", 1, &err), 0);
  EXPECT_EQ(ekdxms(map), 0);
  EXPECT_EQ(read_file(path), before);
  std::uint16_t count = 0;
  EXPECT_EQ(ekdxmgn(map, "BASE", "exe", &count, &err), 0);
  EXPECT_EQ(count, 2);
}

TEST_F(MapFile, SaveRefusesAFileChangedByAnotherProgram) {
  std::filesystem::copy_file(kData + "setup.map", path);
  map = load();
  ASSERT_NE(map, nullptr);
  // Without a change the save would return 0 at once and never come to compare the file with what
  // was loaded.
  insert("BASE", "exe");
  // Same size, written at once: the time alone may not tell.
  std::string changed = read_file(path);
  // Replaces one byte in place, so the length stays the same and the content is what gives the
  // change away.
  changed[2] = 'X';
  write_file(path, changed);
  EXPECT_EQ(ekdxms(map), DADOZ_FILE_CHANGED);
  EXPECT_EQ(read_file(path), changed);
  // Gone altogether: the status cannot be read.
  std::filesystem::remove(path);
  // The refused save above left the map still changed, so this one tries again. It does not make
  // the file anew, as a load would.
  EXPECT_EQ(ekdxms(map), DADOZ_FILE_STATUS);
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(MapFile, EverySaveAfterAChangeWritesAgain) {
  map = load_text("G \"s\" \"a\" \"b\" 1 true true true 1 1 0 \"\" \"\" \"\"\n");
  ASSERT_NE(map, nullptr);
  char *err = nullptr;
  ASSERT_EQ(ekdxmsz(map, "G", "s", 1, "22", &err), 0);
  ASSERT_EQ(ekdxms(map), 0);
  const std::string saved = read_file(path);
  // The spaces around the number make the search match a whole field and not digits inside another
  // one.
  EXPECT_NE(saved.find(" 22 "), std::string::npos);
  // The recorded fingerprint follows the save, so the next save may write.
  ASSERT_EQ(ekdxmsz(map, "G", "s", 1, "333", &err), 0);
  ASSERT_EQ(ekdxms(map), 0);
  EXPECT_NE(read_file(path).find(" 333 "), std::string::npos);
}

TEST_F(MapFile, SaveRefusesValuesThatWouldNotReadBack) {
  const std::string good = "G \"s\" \"a\" \"b\" 1 true true true 1 1 0 \"\" \"\" \"\"\n";
  // Each change goes into the map without complaint being checked; it is the save that has to
  // refuse. The codes of the calls inside are therefore ignored.
  const struct {
    const char *what;
    std::function<void(ekdx_map *)> change;
  } cases[] = {
      {"absent size",
       [](ekdx_map *m) {
         char *err = nullptr;
         ekdxmsz(m, "G", "s", 1, "many", &err);
       }},
      {"quote in a source",
       [](ekdx_map *m) {
         char *err = nullptr;
         ekdxmss(m, "G", "s", 1, "say \"hi\"", &err);
       }},
      {"too long a destination",
       [](ekdx_map *m) {
         char *err = nullptr;
         ekdxmsd(m, "G", "s", 1, std::string(2049, 'd').c_str(), &err);
       }},
      {"absent start disk",
       [](ekdx_map *m) {
         std::uint16_t i = 0;
         ekdxmi(m, "G", "t", &i, "a", "b", "1", "one", "1", "0", "", "", "", "", "");
       }},
      {"line end with a carriage return in a source",
       [](ekdx_map *m) {
         char *err = nullptr;
         ekdxmss(m, "G", "s", 1, "a\r\nb", &err);
       }},
      {"line end with a carriage return in a new subgroup",
       [](ekdx_map *m) {
         std::uint16_t i = 0;
         ekdxmi(m, "G", "a\r\nb", &i, "a", "b", "1", "1", "1", "0", "", "", "", "", "");
       }},
      {"quote in a command",
       [](ekdx_map *m) {
         std::uint16_t i = 0;
         ekdxmi(m, "G", "t", &i, "a", "b", "1", "1", "1", "0", "", "", "\"", "", "");
       }},
  };
  // These are a leading digit, two words that are refused whole, a space, a hyphen and a byte
  // outside ASCII.
  const char *bad_names[] = {"1abc", "if", "TRUE", "my group", "a-b", "caf\xe9"};
  std::vector<std::pair<std::string, std::function<void(ekdx_map *)>>> all;
  for (const auto &c : cases) all.emplace_back(c.what, c.change);
  for (const char *name : bad_names) {
    all.emplace_back(std::string("group named ") + name, [name](ekdx_map *m) {
      std::uint16_t i = 0;
      ekdxmi(m, name, "t", &i, "a", "b", "1", "1", "1", "0", "", "", "", "", "");
    });
  }
  for (const auto &[what, change] : all) {
    SCOPED_TRACE(what);
    // The handle is local and map stays null, so TearDown has nothing to release; load_text also
    // puts the good text back for each case.
    ekdx_map *m = load_text(good);
    ASSERT_NE(m, nullptr);
    change(m);
    EXPECT_EQ(ekdxms(m), DADOZ_UNWRITABLE_VALUE);
    // A refusal must come before the file is touched, so the old text is still there byte for
    // byte.
    EXPECT_EQ(read_file(path), good);
    EXPECT_EQ(ekdxmr(m), 0);
  }
  // Names that are fine, and a group that is not written (no components).
  for (const char *name : {"_x1", "never", "Mark2"}) {
    SCOPED_TRACE(name);
    ekdx_map *m = load_text(good);
    ASSERT_NE(m, nullptr);
    std::uint16_t i = 0;
    ekdxmi(m, name, "t", &i, "a", "b", "1", "1", "1", "0", "", "", "", "", "");
    // The name has a space and could not be written, but its one component is deleted again below.
    // A group without components is skipped, so the save succeeds.
    ekdxmi(m, "no good", "t", &i, "a", "b", "1", "1", "1", "0", "", "", "", "", "");
    char *err = nullptr;
    EXPECT_EQ(ekdxmd(m, "no good", "t", 1, &err), 0);
    EXPECT_EQ(ekdxms(m), 0);
    EXPECT_EQ(ekdxmr(m), 0);
    ekdx_map *again = load();
    EXPECT_NE(again, nullptr);
    ekdxmr(again);
  }
}

TEST_F(MapFile, ShortLayoutMapsSaveOnlyWhatReadsBack) {
  // Read with code 6, a map with components cannot be saved...
  const std::string short_map = "G \"s\" \"a\" \"b\" 1 true true true 1 1\n";
  map = load_text(short_map, 6);
  ASSERT_NE(map, nullptr);
  char *err = nullptr;
  // The change is needed to make the save try to write at all.
  ASSERT_EQ(ekdxmsz(map, "G", "s", 1, "5", &err), 0);
  EXPECT_EQ(ekdxms(map), DADOZ_UNWRITABLE_VALUE);
  EXPECT_EQ(read_file(path), short_map);
  // ...but once it has none, the heading alone reads back under any code.
  ASSERT_EQ(ekdxmd(map, "G", "s", 1, &err), 0);
  EXPECT_EQ(ekdxms(map), 0);
  EXPECT_EQ(ekdxmr(map), 0);
  map = load(6);
  EXPECT_NE(map, nullptr);
  // The running system's code decides for a load with 0.
#ifndef _WIN32
  // (Win32s, which has the short layout, is only there as a stand-in.)
  EXPECT_EQ(ekdxmr(map), 0);
  // The variable stands in for the running system, so the load with code 0 takes the short layout.
  testing::set_environment("DADOZ_PLATFORM", "win32s");
  map = load_text(short_map, 0);
  ASSERT_NE(map, nullptr);
  insert("G", "s");
  EXPECT_EQ(ekdxms(map), DADOZ_UNWRITABLE_VALUE);
  // If the assertion above fails this line is skipped, but the next test's SetUp clears the
  // variable as well.
  testing::set_environment("DADOZ_PLATFORM", std::nullopt);
#endif
  // Code 21 reads two dropped strings and is refused likewise.
  EXPECT_EQ(ekdxmr(map), 0);
  map = load_text("G \"s\" \"a\" \"b\" 1 true true true 1 1 \"x\" \"y\"\n", 21);
  ASSERT_NE(map, nullptr);
  insert("G", "s");
  EXPECT_EQ(ekdxms(map), DADOZ_UNWRITABLE_VALUE);
}

TEST_F(MapFile, FailedSaveLeavesTheOldFileWhole) {
  std::filesystem::copy_file(kData + "setup.map", path);
  const std::string before = read_file(path);
  // One round for each kind of file operation, from making the new file to renaming it over the
  // old one.
  for (FileOp op : {FileOp::create, FileOp::write, FileOp::flush, FileOp::rename}) {
    SCOPED_TRACE(static_cast<int>(op));
    map = load();
    ASSERT_NE(map, nullptr);
    insert("BASE", "exe");
    file_testing::reset();
    // Set after the load and the insertion, so that the first such operation to fail belongs to
    // the save.
    file_testing::fail_at(op, 1);
    EXPECT_NE(ekdxms(map), 0);
    // Cleared before the file is read, so that the checks and the next round's load run without
    // injected failures.
    file_testing::reset();
    EXPECT_EQ(read_file(path), before);
    // No temporary is left beside the map.
    int entries = 0;
    for (const auto &e :
         std::filesystem::directory_iterator(std::filesystem::path(path).parent_path())) {
      (void)e;
      ++entries;
    }
    // The directory holds nothing but the map, so a second entry would be a temporary that the
    // failed save left behind.
    EXPECT_EQ(entries, 1);
    EXPECT_EQ(ekdxmr(map), 0);
    map = nullptr;
  }
}

#ifndef _WIN32  // Windows files have attributes instead, kept likewise
TEST_F(MapFile, SaveKeepsPermissionBits) {
  std::filesystem::copy_file(kData + "setup.map", path);
  // Under the common umask of 022 a newly made file would get 0644, so 0640 afterwards shows that
  // the bits were carried over.
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  map = load();
  ASSERT_NE(map, nullptr);
  insert("BASE", "exe");
  ASSERT_EQ(ekdxms(map), 0);
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // The mask drops the file type bits, which st_mode also holds.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}
#endif

// Memory running out at any allocation of a load, an insertion or a save
// gives a clean failure: nothing leaks, nothing breaks, the map stays whole.
TEST_F(MapFile, OutOfMemoryAnywhere) {
  std::filesystem::copy_file(kData + "setup.map", path);
  // Each round makes the n-th allocation fail. The loop ends with the first round in which no
  // failure was triggered, meaning n has passed the last allocation of the call; by then every
  // earlier one has failed once.
  for (std::uint64_t n = 1;; ++n) {
    alloc_testing::fail_at(n);
    char *err = nullptr;
    ekdx_map *m = ekdxml(windows_form(path).c_str(), &err, 912);
    // The flag is read before injection is switched off, and the clean-up after that runs with
    // memory available again.
    const bool failed = alloc_testing::failed();
    alloc_testing::fail_at(0);
    ekdxfm(err);
    if (!failed) {
      ASSERT_NE(m, nullptr);
      ekdxmr(m);
      break;
    }
    if (m != nullptr) ekdxmr(m);
  }
  map = load();
  ASSERT_NE(map, nullptr);
  // All rounds insert into the same map, so a failed insertion that left something behind would
  // show in the count of 1 checked after the loop.
  for (std::uint64_t n = 1;; ++n) {
    std::uint16_t index = 0;
    alloc_testing::fail_at(n);
    const int32_t rc =
        ekdxmi(map, "NEW", "s", &index, "a", "C:\\b", "1", "1", "1", "0", "", "", "", "", "");
    const bool failed = alloc_testing::failed();
    alloc_testing::fail_at(0);
    if (!failed) {
      ASSERT_EQ(rc, 0);
      break;
    }
    EXPECT_EQ(rc, DADOZ_NOMEM);
  }
  std::uint16_t count = 0;
  char *err = nullptr;
  EXPECT_EQ(ekdxmgn(map, "NEW", "s", &count, &err), 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(ekdxmr(map), 0);
  map = nullptr;
  const std::string before = read_file(path);
  for (std::uint64_t n = 1;; ++n) {
    // A round may have replaced the file and still failed on the new fingerprint, so each one
    // starts by putting the old content back.
    write_file(path, before);
    ekdx_map *m = load();
    ASSERT_NE(m, nullptr);
    // Done before injection starts, so that n counts the allocations of the save alone.
    insert_into(m);
    alloc_testing::fail_at(n);
    const int32_t rc = ekdxms(m);
    const bool failed = alloc_testing::failed();
    alloc_testing::fail_at(0);
    EXPECT_EQ(ekdxmr(m), 0);
    if (!failed) {
      ASSERT_EQ(rc, 0);
      break;
    }
    // The writer's no-memory code at every step; or everything was written
    // and only the new fingerprint could not be taken.
    EXPECT_TRUE(rc == 5 || rc == DADOZ_FILE_STATUS) << "allocation " << n << ": " << rc;
    // With DADOZ_FILE_STATUS the new content is already in place, so the old text is expected for
    // the other failures only.
    if (rc != DADOZ_FILE_STATUS) {
      EXPECT_EQ(read_file(path), before) << "allocation " << n;
    }
  }
}

TEST_F(MapFile, GroupLookupScalesWithManyGroups) {
  map = load();
  ASSERT_NE(map, nullptr);
  // Each insertion has to look for its group first; a plain search through the list would compare
  // about 12.5 million names over the loop. No time is checked, just the results.
  for (int i = 0; i < 5000; ++i) insert(("G" + std::to_string(i)).c_str(), "s");
  std::uint16_t count = 0;
  char *err = nullptr;
  EXPECT_EQ(ekdxmgn(map, "g4999", "S", &count, &err), 0);
  EXPECT_EQ(count, 1);
  // The names run from G0 to G4999, so g5000 is the first that was not made.
  EXPECT_EQ(ekdxmgn(map, "g5000", "S", &count, &err), DADOZ_GROUP_NOT_FOUND);
  ekdxfm(err);
}

}  // namespace
}  // namespace dadoz
