// The product-file functions, through the public header.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dadoz.h"
#include "frame/library.h"
#include "frame/message_context.h"
#include "platform/file_testing.h"
#include "runtime/alloc.h"
#include "support/library_files.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;

using dadoz::testing::message_text;
using dadoz::testing::read_file;
using dadoz::testing::take;
using dadoz::testing::win;
using dadoz::testing::with_system_line_ends;
using dadoz::testing::write_file;

// Gives each test a directory of its own and a started library. The helpers turn the library's
// texts into std::string, so that the tests can compare them directly. A handle from load belongs
// to the test, which releases it with ekdxpr.
class ProductFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here makes GoogleTest skip the test body.
    ASSERT_EQ(ekdxin(), DADOZ_OK);
    // The clock value and the test's name together keep apart test programs that run at the same
    // time.
    dir_ = fs::temp_directory_path() /
           ("dadoz_products_" +
            std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // Both kinds of injected failure are switched off first. A test that an ASSERT ended early may
    // have left one armed, and it would then strike in ekdxds or in the next test.
    dadoz::file_testing::reset();
    dadoz::alloc_testing::fail_at(0);
    fs::remove_all(dir_);
    ekdxds();
  }

  // A copy of a fixture in the test's directory.
  fs::path fixture(const char *name) {
    const fs::path path = dir_ / name;
    // copy_file throws when the target exists, so a test that takes the same fixture again in a
    // loop has to remove its copy first.
    fs::copy_file(fs::path(DADOZ_TEST_DATA) / "products" / name, path);
    return path;
  }
  fs::path file_with(const char *name, const std::string &text) {
    const fs::path path = dir_ / name;
    write_file(path, text);
    return path;
  }

  // An error text is reported here as a non-fatal failure, but a null handle is still returned.
  // Callers that go on to use the handle check it with ASSERT_NE.
  ekdx_product *load(const fs::path &path) {
    char *err = nullptr;
    ekdx_product *handle = ekdxpl(win(path).c_str(), &err);
    EXPECT_EQ(err, nullptr);
    ekdxfm(err);
    return handle;
  }

  // Calls a getter; "<null>" for a null text, and the code in *code.
  static std::string get(int32_t (*getter)(ekdx_product *, const char *, char **, char **),
                         ekdx_product *handle, const char *name, int32_t *code = nullptr,
                         std::string *err_text = nullptr) {
    char *out = nullptr;
    char *err = nullptr;
    const int32_t rc = getter(handle, name, &out, &err);
    if (code != nullptr) *code = rc;
    const std::string error = take(err);
    if (err_text != nullptr) *err_text = error;
    return take(out);
  }

  // Lists the products through ekdxpln and checks the list's own rules on the way: no error text,
  // and a null array when nothing is listed.
  static std::vector<std::string> names(ekdx_product *handle) {
    char **array = nullptr;
    // Starts at a value no test expects, so a call that leaves the count unwritten cannot pass for
    // an empty list.
    uint16_t count = 99;
    char *err = nullptr;
    EXPECT_EQ(ekdxpln(handle, &array, &count, &err), DADOZ_OK);
    EXPECT_EQ(err, nullptr);
    std::vector<std::string> result;
    for (uint16_t i = 0; i < count; ++i) result.push_back(take(array[i]));
    if (count == 0) {
      EXPECT_EQ(array, nullptr);
    }
    // The array is an allocation apart from the names in it. It is null here when the count is 0.
    ekdxfm(array);
    return result;
  }

  fs::path dir_;
};

// Every field of every product, as the getters give them, for comparing two
// loads.
using GetterFn = int32_t (*)(ekdx_product *, const char *, char **, char **);
const GetterFn kAllGetters[] = {ekdxpgi, ekdxpgp, ekdxpgv,  ekdxpgs,  ekdxpgb, ekdxpgl,
                                ekdxpgf, ekdxpgc, ekdxpgvs, ekdxpgsl, ekdxpgst};

// Builds one line for each product and getter, in the form "Setup:0:C:\LOWER": name, code, text.
// The code is part of it, and a null text shows as "<null>", so an absent field differs from an
// empty one when two loads are compared.
std::vector<std::string> all_fields(ekdx_product *handle, const std::vector<std::string> &names) {
  std::vector<std::string> fields;
  for (const std::string &name : names) {
    for (GetterFn getter : kAllGetters) {
      char *out = nullptr;
      char *err = nullptr;
      const int32_t code = getter(handle, name.c_str(), &out, &err);
      ekdxfm(err);
      fields.push_back(name + ":" + std::to_string(code) + ":" + take(out));
    }
  }
  return fields;
}

// --- Reading --------------------------------------------------------------

TEST_F(ProductFileTest, LoadsTheFixtureField_by_field) {
  ekdx_product *handle = load(fixture("small.prd"));
  ASSERT_NE(handle, nullptr);
  // setupinstver is loaded but not listed.
  EXPECT_EQ(names(handle), (std::vector<std::string>{"Setup", "Alpha", "Beta"}));

  struct Case {
    GetterFn getter;
    const char *name;
    const char *expected;
  };
  // The names are written in differing letter case because the lookup ignores it. An empty text is
  // a value like another: the getter returns DADOZ_OK and "", not the code for an absent field.
  const Case cases[] = {
      {ekdxpgi, "setup", "1"},
      {ekdxpgp, "SETUP", "root"},
      {ekdxpgf, "Setup", "setup.exe"},
      {ekdxpgv, "Setup", "1.0"},
      {ekdxpgb, "Setup", "Setup"},
      {ekdxpgl, "Setup", "C:\\APPS\\SETUP"},  // normalised when read
      {ekdxpgs, "Setup", "120"},
      {ekdxpgvs, "Setup", "TRUE"},
      {ekdxpgsl, "Setup", "FALSE"},
      {ekdxpgst, "Setup", "TRUE"},  // the string "TRUE"
      {ekdxpgc, "Setup", "Installs 100% of it"},
      {ekdxpgp, "Alpha", "Setup"},
      {ekdxpgc, "Alpha", "Alpha tools for %HOME%"},  // nothing is bound
      {ekdxpgs, "Alpha", "3072"},
      {ekdxpgi, "SetupInstVer", "12345"},
      {ekdxpgvs, "setupinstver", "FALSE"},  // the string "false"
      {ekdxpgsl, "setupinstver", "FALSE"},  // the string "False"
      {ekdxpgl, "setupinstver", ""},
      {ekdxpgc, "setupinstver", ""},
      {ekdxpgv, "Beta", ""},
      {ekdxpgs, "Beta", "0"},
      {ekdxpgc, "Beta", "100%"},  // a failed expansion keeps the text
  };
  for (const Case &c : cases) {
    int32_t code = -1;
    EXPECT_EQ(get(c.getter, handle, c.name, &code), c.expected) << c.name << " " << c.expected;
    EXPECT_EQ(code, DADOZ_OK);
  }
  EXPECT_EQ(ekdxpr(handle), DADOZ_OK);
}

TEST_F(ProductFileTest, ReadingStopsAtTheFirstRecordThatDoesNotFit) {
  // A full record has thirteen values: number, name, parent, file, version, label, location, size,
  // three flags, description and volume. The cases below each spoil one of them, or cut the record
  // short.
  const std::string a = "1 A root \"a\" \"1\" \"A\" \"\" 1 true true true \"\" \"V\"\n";
  const std::string c = "3 C root \"c\" \"1\" \"C\" \"\" 1 true true true \"\" \"V\"\n";
  struct Case {
    const char *what;
    std::string text;
    std::vector<std::string> names;
  };
  // The records in c are sound, yet no case lists C: reading does not look for the next good
  // record after one that fails. In the first case A itself is lost as well, because the 3 that
  // begins the next record lands where A's volume string belongs.
  const Case cases[] = {
      // The next record's number is taken as the volume.
      {"twelve values, then a record",
       "1 A root \"a\" \"1\" \"A\" \"\" 1 true true true \"\"\n" + c,
       {}},
      {"a flag %%true",
       a + "2 B root \"b\" \"1\" \"B\" \"\" 1 \"%%true\" true true \"\" \"V\"\n" + c,
       {"A"}},
      {"a flag that is neither",
       a + "2 B root \"b\" \"1\" \"B\" \"\" 1 yes true true \"\" \"V\"\n" + c,
       {"A"}},
      {"a keyword as name",
       a + "2 if root \"b\" \"1\" \"B\" \"\" 1 true true true \"\" \"V\"\n" + c,
       {"A"}},
      {"a string as number",
       a + "\"2\" B root \"b\" \"1\" \"B\" \"\" 1 true true true \"\" \"V\"\n" + c,
       {"A"}},
      {"a string too long",
       a + "2 B root \"" + std::string(2049, 'b') +
           "\" \"1\" \"B\" \"\" 1 true true true \"\" \"V\"\n" + c,
       {"A"}},
      {"the end inside a record", a + "2 B root \"b\"", {"A"}},
      {"an unclosed string", a + "2 B root \"b", {"A"}},
  };
  for (const Case &k : cases) {
    const fs::path path = file_with("misfit.prd", k.text);
    ekdx_product *handle = load(path);
    ASSERT_NE(handle, nullptr) << k.what;
    EXPECT_EQ(names(handle), k.names) << k.what;
    // Saving would lose what follows the record that does not fit.
    char *err = nullptr;
    // The insertion gives the save something to write. A handle without changes leaves its file
    // alone anyway, so the unchanged text checked below would prove nothing.
    ASSERT_EQ(ekdxpi(handle, "New", "1", "n", "1", "N", "", "1", &err), DADOZ_OK);
    EXPECT_EQ(ekdxps(handle), DADOZ_PARTIAL_LOAD) << k.what;
    EXPECT_EQ(read_file(path), k.text) << k.what;
    ekdxpr(handle);
  }
}

TEST_F(ProductFileTest, DescriptionsAreExpandedWhenRead) {
  // These 1102 characters would expand to 1101, more than the 1025 an expansion holds. The "%%" at
  // the end shows which way it went: an expanded text would end in a single "%".
  const std::string long_text = std::string(1100, 'x') + "%%";
  const struct {
    std::string in_file;
    std::string held;
  } cases[] = {
      {"100%%", "100%"},
      {"a%%b", "a%b"},
      {"for %HOME%", "for %HOME%"},  // nothing is bound
      {"50% off", "50%%"},           // a reference to the empty name ends it
      {"ends in %", "ends in %"},    // the expansion fails: kept as read
      {long_text, long_text},        // too long to expand: kept as read
  };
  for (const auto &c : cases) {
    ekdx_product *handle = load(file_with(
        "d.prd", "1 A root \"a\" \"1\" \"A\" \"\" 1 true true true \"" + c.in_file + "\" \"V\"\n"));
    ASSERT_NE(handle, nullptr);
    // The getter shows the text as held after loading; it does not expand it a second time, or
    // "a%b" and "50%%" would not come back as they are.
    EXPECT_EQ(get(ekdxpgc, handle, "A"), c.held) << c.in_file;
    ekdxpr(handle);
  }
}

TEST_F(ProductFileTest, EmptyAndTitleOnlyFilesHoldNoProducts) {
  // The last text has no line end, so the comment has to stop at the end of the file.
  for (const char *text : {"", "####  Product Parent\n", "# only a comment"}) {
    ekdx_product *handle = load(file_with("empty.prd", text));
    ASSERT_NE(handle, nullptr);
    EXPECT_TRUE(names(handle).empty());
    ekdxpr(handle);
  }
}

TEST_F(ProductFileTest, AMissingFileIsCreatedEmpty) {
  const fs::path path = dir_ / "new.prd";
  // Loading creates the file itself, before any save. A path where nothing can be created
  // therefore fails already at the load, as LoadFailures shows.
  ekdx_product *handle = load(path);
  ASSERT_NE(handle, nullptr);
  EXPECT_TRUE(fs::exists(path));
  EXPECT_EQ(fs::file_size(path), 0u);
  EXPECT_TRUE(names(handle).empty());
  EXPECT_EQ(ekdxps(handle), DADOZ_OK);  // nothing changed: nothing written
  EXPECT_EQ(fs::file_size(path), 0u);
  ekdxpr(handle);
}

TEST_F(ProductFileTest, ErrorTextsComeFromTheMessageFile) {
  ekdx_product *handle = load(fixture("small.prd"));
  int32_t code = 0;
  std::string err_text;
  // "x" is not in the fixture, so the getter leaves the text null and reports the error through
  // both the code and the error text.
  EXPECT_EQ(get(ekdxpgv, handle, "x", &code, &err_text), "<null>");
  EXPECT_EQ(code, DADOZ_NOT_FOUND);
  EXPECT_EQ(err_text, "The named product was not found.");
  // Every message the family gives has a text of its own.
  for (int32_t number :
       {2630, 2632, 2633, 2634, 2635, 2636, 2637, 2638, 2639, 2640, 2641, 2642, 2643, 2644, 2645}) {
    const std::string text = message_text(number);
    EXPECT_NE(text, "<null>") << number;
    // A text that contains its own number is taken as a sign that the message file has no entry
    // for it.
    EXPECT_EQ(text.find(std::to_string(number)), std::string::npos) << number << ": " << text;
  }
  ekdxpr(handle);
}

TEST_F(ProductFileTest, LoadFailures) {
  char *err = nullptr;
  // A directory that does not exist: the file cannot be created.
  EXPECT_EQ(ekdxpl(win(dir_ / "no" / "such.prd").c_str(), &err), nullptr);
  EXPECT_EQ(take(err), message_text(DADOZ_MSG_PRODUCT_FILE_OPEN));
  // A part of the path longer than 1023 characters.
  const std::string long_base(1024, 'x');
  EXPECT_EQ(ekdxpl(win(dir_ / (long_base + ".prd")).c_str(), &err), nullptr);
  EXPECT_EQ(take(err), message_text(DADOZ_MSG_PRODUCT_FILE_OPEN));
  // The same limit for the directory: the base name is short and the directory part is too long.
  const std::string long_dir(1100, 'd');
  EXPECT_EQ(ekdxpl(win(dir_ / long_dir / "x.prd").c_str(), &err), nullptr);
  EXPECT_EQ(take(err), message_text(DADOZ_MSG_PRODUCT_FILE_OPEN));
  // No path, or one that names no file: neither a base name nor an
  // extension ("." would be the standard input; "sub\." the directory sub,
  // which the joined parts would take for a file of that name). Refused
  // before anything is opened.
  const fs::path sub =
      file_with("sub", "1 A root \"a\" \"1\" \"A\" \"C\" 5 true false true \"d\" \"v\"\n");
  // The file "sub" holds a sound record, so opening it by mistake would give a handle and fail the
  // test, where an empty or broken file might hide the mistake.
  const std::string sub_dot = win(sub) + "\\.";
  for (const char *path : {static_cast<const char *>(nullptr), "", ".", sub_dot.c_str()}) {
    ekdx_product *handle = ekdxpl(path, &err);
    EXPECT_EQ(handle, nullptr) << (path == nullptr ? "null" : path);
    EXPECT_EQ(take(err), message_text(DADOZ_MSG_PRODUCT_FILE_OPEN));
    // The handle should be null, which ekdxpr accepts; if a load did succeed, this releases it.
    ekdxpr(handle);
  }
}

TEST_F(ProductFileTest, AFileThatCannotBeReadIsNotReplaced) {
#ifdef _WIN32
  GTEST_SKIP() << "permission bits do not stop reading here";
#else
  // Permission bits do not hold root back, so the load would succeed and the test could not show
  // anything.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
#endif
  const fs::path path = file_with("locked.prd", "keep me");
  fs::permissions(path, fs::perms::none);
  char *err = nullptr;
  // A missing file is created empty by the load. A file that exists but cannot be opened must not
  // be treated that way, or its content would be lost.
  EXPECT_EQ(ekdxpl(win(path).c_str(), &err), nullptr);
  ekdxfm(err);
  // Reading is allowed again so that the test can look at the content.
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(read_file(path), "keep me");
}

// A name may end in a dot. Windows takes "a." for "a"; elsewhere they are
// two files, and the one named is the one read and saved.
TEST_F(ProductFileTest, APathEndingInADotIsTheFileLoadedAndSaved) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows drops a final dot from a file name";
#else
  const std::string record = " root \"a\" \"1\" \"A\" \"C\" 5 true false true \"d\" \"v\"\n";
  // The file named, and the one its name gives without the final dot.
  const struct {
    const char *name;
    const char *other;
  } cases[] = {{"a.", "a"}, {"a.b.", "a.b"}, {"a..", "a."}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Both files exist and hold differently named products, so the listing tells which of them was
    // opened.
    const fs::path path = file_with(c.name, "1 Named" + record);
    const fs::path other = file_with(c.other, "2 Other" + record);
    ekdx_product *handle = load(path);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(names(handle), std::vector<std::string>{"Named"});
    char *err = nullptr;
    EXPECT_EQ(ekdxpsv(handle, "Named", "2", &err), DADOZ_OK);
    ekdxfm(err);
    EXPECT_EQ(ekdxps(handle), DADOZ_OK);
    ekdxpr(handle);
    // The save must not have gone to the neighbour either; loading the named file again then shows
    // that the new version arrived there.
    EXPECT_EQ(read_file(other), "2 Other" + record);
    handle = load(path);
    EXPECT_EQ(get(ekdxpgv, handle, "Named"), "2");
    ekdxpr(handle);
    // The third case uses "a." as its neighbour, which is the file named in the first case, so
    // each round clears away both of its files.
    fs::remove(path);
    fs::remove(other);
  }
#endif
}

// --- Writing --------------------------------------------------------------

TEST_F(ProductFileTest, SaveWritesTheAlignedTable) {
  const fs::path path = fixture("small.prd");
  ekdx_product *handle = load(path);
  ASSERT_NE(handle, nullptr);
  char *err = nullptr;
  // A change is needed for the save to write anything. The name is given in lower case and still
  // finds "Alpha".
  ASSERT_EQ(ekdxpsv(handle, "alpha", "2.11", &err), DADOZ_OK);
  ASSERT_EQ(ekdxps(handle), DADOZ_OK);
  // The expected table is stored with one kind of line end and converted here, because the saved
  // file has those of the system and the two are compared as whole texts.
  const std::string expected =
      with_system_line_ends(read_file(fs::path(DADOZ_TEST_DATA) / "products" / "small.expected"));
  EXPECT_EQ(read_file(path), expected);
  ekdxpr(handle);
}

TEST_F(ProductFileTest, SavingTwiceWritesTwice) {
  const fs::path path = fixture("small.prd");
  ekdx_product *handle = load(path);
  char *err = nullptr;
  ASSERT_EQ(ekdxpsv(handle, "alpha", "2.11", &err), DADOZ_OK);
  ASSERT_EQ(ekdxps(handle), DADOZ_OK);
  // The first save recorded the new state; the second writes again.
  write_file(dir_ / "marker", "");
  ASSERT_EQ(ekdxps(handle), DADOZ_OK);
  EXPECT_EQ(read_file(path), with_system_line_ends(read_file(fs::path(DADOZ_TEST_DATA) /
                                                             "products" / "small.expected")));
  // Equal times pass too: on a file system with coarse time stamps the marker and the second save
  // can fall into the same tick.
  EXPECT_GE(fs::last_write_time(path), fs::last_write_time(dir_ / "marker"));
  ekdxpr(handle);
}

// A file an old DOS tool ended with its end-of-file mark (Ctrl-Z) loads
// whole and saves: the mark ends the file, as text mode reads it on
// Windows, in small files and in those read in blocks.
TEST_F(ProductFileTest, AFileEndedByTheDosEndOfFileMarkLoadsWholeAndSaves) {
  // 2 records stay small and 1500 make a file large enough to be read in blocks. Both counts fit
  // the 16-bit count that ekdxpln gives.
  for (const std::size_t count : {std::size_t{2}, std::size_t{1500}}) {
    std::string text;
    for (std::size_t i = 1; i <= count; ++i) {
      text += std::to_string(i) + " P" + std::to_string(i) +
              " root \"p.exe\" \"1.0\" \"L\" \"C:\\P\" 5 true false true \"d\" \"v\"\r\n";
    }
    const fs::path path = file_with("marked.prd", text + "\x1a");
    ekdx_product *handle = load(path);
    ASSERT_NE(handle, nullptr);
    char **names = nullptr;
    std::uint16_t listed = 0;
    char *err = nullptr;
    ASSERT_EQ(ekdxpln(handle, &names, &listed, &err), DADOZ_OK);
    // Were the mark read as one more value, or the last record lost because of it, the count or
    // the save code below would differ.
    EXPECT_EQ(listed, count);
    // Each name is freed on its own, and the array that held them after that.
    for (std::uint16_t i = 0; i < listed; ++i) ekdxfm(names[i]);
    ekdxfm(names);
    ASSERT_EQ(ekdxpsv(handle, "P1", "2.0", &err), DADOZ_OK);
    // DADOZ_OK and not DADOZ_PARTIAL_LOAD: the mark counts as the end of the file, not as a record
    // that does not fit.
    EXPECT_EQ(ekdxps(handle), DADOZ_OK);
    ekdxpr(handle);
    // The save writes the table anew, and the mark is not carried over.
    EXPECT_EQ(read_file(path).find('\x1a'), std::string::npos);
  }
}

TEST_F(ProductFileTest, SaveWithoutChangeLeavesTheFileUntouched) {
  const fs::path path = fixture("small.prd");
  ekdx_product *handle = load(path);
  ASSERT_NE(handle, nullptr);
  // The time is checked as well as the text, because a save that wrote the same bytes again would
  // show only there.
  const auto before = fs::last_write_time(path);
  const std::string text = read_file(path);
  EXPECT_EQ(ekdxps(handle), DADOZ_OK);
  EXPECT_EQ(fs::last_write_time(path), before);
  EXPECT_EQ(read_file(path), text);
  ekdxpr(handle);
}

TEST_F(ProductFileTest, ChangedProductsReadBackTheSame) {
  const fs::path path = fixture("small.prd");
  ekdx_product *handle = load(path);
  ASSERT_NE(handle, nullptr);
  char *err = nullptr;
  // The setter stores the description as given, while loading expands it. The save therefore
  // writes each "%" doubled, so that the expansion gives back the text held here, with "% off" and
  // "%HOME%" intact.
  ASSERT_EQ(ekdxpsc(handle, "Setup", "50% off, a%%b, %HOME%, 100%", &err), DADOZ_OK);
  // The longest text whose doubled form reads back.
  const std::string longest = "%%" + std::string(1023, 'x');
  ASSERT_EQ(ekdxpsc(handle, "Beta", longest.c_str(), &err), DADOZ_OK);
  ASSERT_EQ(ekdxpsl(handle, "Setup", "c:\\lower", &err), DADOZ_OK);
  // The largest number that 32 bits hold, to show that saving and loading keep the full unsigned
  // range.
  ASSERT_EQ(ekdxpsi(handle, "Beta", "4294967295", &err), DADOZ_OK);
  ASSERT_EQ(ekdxpsst(handle, "Beta", "false", &err), DADOZ_OK);
  // Insertion normalises the location, unlike the setter used for Setup above, so "d:/g " is held
  // as "D:\G" and reads back without a difference.
  ASSERT_EQ(ekdxpi(handle, "Gamma", "7", "g.exe", "3", "Gamma", "d:/g ", "2K", &err), DADOZ_OK);
  ASSERT_EQ(ekdxpd(handle, "alpha", &err), DADOZ_OK);
  ASSERT_EQ(ekdxpsp(handle, "Beta", "Gamma", &err), DADOZ_OK);
  // Written out by hand, because names does not list setupinstver although it is held and saved.
  const std::vector<std::string> all = {"Setup", "setupinstver", "Beta", "Gamma"};
  const std::vector<std::string> before = all_fields(handle, all);
  ASSERT_EQ(ekdxps(handle), DADOZ_OK);
  ekdxpr(handle);

  handle = load(path);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(names(handle), (std::vector<std::string>{"Setup", "Beta", "Gamma"}));
  std::vector<std::string> after = all_fields(handle, all);
  // The location set without normalisation reads back normalised.
  for (std::string &field : after) {
    // The one field that may differ: the setter kept "c:\lower" and loading made it upper case.
    // Turning it back lets the rest be compared exactly.
    if (field == "Setup:0:C:\\LOWER") field = "Setup:0:c:\\lower";
  }
  EXPECT_EQ(after, before);
  ekdxpr(handle);
}

TEST_F(ProductFileTest, SaveRefusesAFileChangedByAnotherProgram) {
  const fs::path path = fixture("small.prd");
  ekdx_product *handle = load(path);
  char *err = nullptr;
  ASSERT_EQ(ekdxpsv(handle, "Setup", "9", &err), DADOZ_OK);

  // Same size, and the modification time put back to the very one recorded.
  const auto recorded = fs::last_write_time(path);
  std::string other = read_file(path);
  // One character is replaced near the end, which keeps the length the same.
  other[other.size() - 2] = 'X';
  write_file(path, other);
  fs::last_write_time(path, recorded);
  // Size and modification time both match what was recorded, so the refusal has to rest on
  // something beyond those two.
  EXPECT_EQ(ekdxps(handle), DADOZ_PRODUCT_SAVE_FAILED);
  EXPECT_EQ(read_file(path), other);

  // Within the same second, at another fraction of it.
  fs::last_write_time(path, recorded + std::chrono::microseconds(1));
  EXPECT_EQ(ekdxps(handle), DADOZ_PRODUCT_SAVE_FAILED);
  EXPECT_EQ(read_file(path), other);

  // A file that is gone: its status cannot be read.
  fs::remove(path);
  EXPECT_EQ(ekdxps(handle), DADOZ_FILE_STATUS);
  // The save must not bring back a file that was deleted after loading.
  EXPECT_FALSE(fs::exists(path));
  ekdxpr(handle);
}

TEST_F(ProductFileTest, SaveRefusesValuesThatDoNotReadBack) {
  // The setters accept these texts and return DADOZ_OK; the values are checked when the handle is
  // saved. A null text stands for one of the two long texts built below, chosen by the setter.
  struct Case {
    const char *what;
    int32_t (*setter)(ekdx_product *, const char *, const char *, char **);
    const char *text;
  };
  // "12x" and "big" leave the number or size absent, and a record has no way to leave out a value.
  // The parent is written without quotes, so it must read as one identifier: no space, no digit in
  // front, not empty and not a keyword in any letter case.
  const Case cases[] = {
      {"a double quote", ekdxpsv, "say \"hi\""},
      {"a double quote in the description", ekdxpsc, "\""},
      {"an absent number", ekdxpsi, "12x"},
      {"an absent size", ekdxpss, "big"},
      {"a parent with a space", ekdxpsp, "two words"},
      {"a parent that is a keyword", ekdxpsp, "While"},
      {"a parent starting with a digit", ekdxpsp, "9lives"},
      {"an empty parent", ekdxpsp, ""},
      {"a line end that text mode changes", ekdxpsb, "a\r\nb"},
      {"a text too long to read", ekdxpsf, nullptr},
      {"a description whose doubled form reads back too long", ekdxpsc, nullptr},
  };
  // One character over 2048 is already too much for a string in the file, as the reading test
  // above shows with the same length.
  const std::string too_long(2049, 'x');
  // Reading "%%%%" and 1024 characters would give 1026, one more than an
  // expansion holds.
  const std::string doubled_too_long = "%%" + std::string(1024, 'x');
  for (const Case &c : cases) {
    const fs::path path = fixture("small.prd");
    const std::string text = read_file(path);
    ekdx_product *handle = load(path);
    char *err = nullptr;
    const std::string &fallback = c.setter == ekdxpsc ? doubled_too_long : too_long;
    ASSERT_EQ(c.setter(handle, "Setup", c.text == nullptr ? fallback.c_str() : c.text, &err),
              DADOZ_OK);
    EXPECT_EQ(ekdxps(handle), DADOZ_UNWRITABLE_VALUE) << c.what;
    // The refusal comes before the file is touched, so the other products in it are not lost
    // either.
    EXPECT_EQ(read_file(path), text) << c.what;
    ekdxpr(handle);
    // Makes room for the fresh copy that the next case takes.
    fs::remove(path);
  }
  // A name that is not an identifier, given to insert.
  const fs::path path = fixture("small.prd");
  ekdx_product *handle = load(path);
  char *err = nullptr;
  ASSERT_EQ(ekdxpi(handle, "two words", "1", "f", "v", "b", "l", "1", &err), DADOZ_OK);
  EXPECT_EQ(ekdxps(handle), DADOZ_UNWRITABLE_VALUE);
  // One bad value blocks the whole save, but not for good: with the offending product deleted, the
  // same handle saves again.
  ASSERT_EQ(ekdxpd(handle, "two words", &err), DADOZ_OK);
  EXPECT_EQ(ekdxps(handle), DADOZ_OK);
  ekdxpr(handle);
}

TEST_F(ProductFileTest, AFailedSaveLeavesTheOldFileWhole) {
  using dadoz::FileOp;
  // A save writes the new table to a temporary file and renames it over the old one at the end.
  // Each of these steps fails once, and at none of them may the old file have changed.
  for (FileOp op : {FileOp::create, FileOp::write, FileOp::flush, FileOp::rename}) {
    const fs::path path = fixture("small.prd");
    const std::string text = read_file(path);
    ekdx_product *handle = load(path);
    char *err = nullptr;
    ASSERT_EQ(ekdxpsv(handle, "Setup", "9", &err), DADOZ_OK);
    // Arms the first operation of this kind. It is set after the load, so that loading does not
    // use it up.
    dadoz::file_testing::fail_at(op, 1);
    EXPECT_NE(ekdxps(handle), DADOZ_OK) << static_cast<int>(op);
    // Switched off before the file is read back, so that the check itself and the second save run
    // undisturbed.
    dadoz::file_testing::reset();
    EXPECT_EQ(read_file(path), text);
    // No temporary is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
    // The handle still saves once the trouble is over.
    EXPECT_EQ(ekdxps(handle), DADOZ_OK);
    EXPECT_NE(read_file(path), text);
    ekdxpr(handle);
    fs::remove(path);
  }
}

#ifndef _WIN32  // Windows files have attributes instead, kept likewise
TEST_F(ProductFileTest, SaveKeepsThePermissionBits) {
  const fs::path path = fixture("small.prd");
  // The bits 0640. The save puts a new file in place of the old one, so the bits have to be
  // carried over, or the new file would get the default ones of the process.
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ekdx_product *handle = load(path);
  char *err = nullptr;
  ASSERT_EQ(ekdxpsv(handle, "Setup", "9", &err), DADOZ_OK);
  ASSERT_EQ(ekdxps(handle), DADOZ_OK);
  // The mask leaves the nine read, write and execute bits and drops the special ones.
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ekdxpr(handle);
}
#endif

// --- Getters, setters, insert, delete ---------------------------------------

TEST_F(ProductFileTest, InsertGivesTheDefaults) {
  ekdx_product *handle = load(dir_ / "new.prd");
  char *err = nullptr;
  // Insertion takes number, file, version, label, location and size, and the remaining fields get
  // defaults. The number "12x" does not stop it: the product is added with that field absent,
  // which the getter reports below.
  ASSERT_EQ(ekdxpi(handle, "Gamma", "12x", "g.exe", "3", "Gamma", "c:/apps/bin  ", "3K", &err),
            DADOZ_OK);
  EXPECT_EQ(err, nullptr);
  EXPECT_EQ(get(ekdxpgp, handle, "gamma"), "root");
  EXPECT_EQ(get(ekdxpgvs, handle, "gamma"), "FALSE");
  EXPECT_EQ(get(ekdxpgsl, handle, "gamma"), "FALSE");
  EXPECT_EQ(get(ekdxpgst, handle, "gamma"), "FALSE");
  EXPECT_EQ(get(ekdxpgc, handle, "gamma"), "");
  // The location is normalised on insertion: "/" becomes "\", letters become upper case and the
  // blanks at the end are cut.
  EXPECT_EQ(get(ekdxpgl, handle, "gamma"), "C:\\APPS\\BIN");
  // "3K" is 3 * 1024 bytes.
  EXPECT_EQ(get(ekdxpgs, handle, "gamma"), "3072");
  int32_t code = 0;
  std::string err_text;
  EXPECT_EQ(get(ekdxpgi, handle, "gamma", &code, &err_text), "<null>");
  EXPECT_EQ(code, DADOZ_PRODUCT_FIELD_ABSENT);
  EXPECT_EQ(err_text, message_text(DADOZ_MSG_PRODUCT_NUMBER_ABSENT));

  // A name that differs only in letter case exists already.
  EXPECT_EQ(ekdxpi(handle, "GAMMA", "1", "", "", "", "", "1", &err), DADOZ_PRODUCT_EXISTS);
  EXPECT_EQ(take(err), message_text(DADOZ_MSG_ITEM_EXISTS));
  // The refused insertion left the product that was there, under its first spelling.
  EXPECT_EQ(names(handle), std::vector<std::string>{"Gamma"});
  ekdxpr(handle);
}

TEST_F(ProductFileTest, SettersConvertTheirText) {
  using SetterFn = int32_t (*)(ekdx_product *, const char *, const char *, char **);
  // A text for a setter and what the matching getter gives afterwards. When the field ends up
  // absent, the last two members say which code and message the getter must give.
  struct Case {
    SetterFn setter;
    GetterFn getter;
    const char *text;
    const char *expected;  // null: the getter reports the field absent
    int32_t absent_code = 0;
    int32_t absent_message = 0;
  };
  // Blanks around a number are skipped. 4294967296 is one more than 32 bits hold and makes the
  // field absent, not 0. For sizes, "2m" is 2 * 1024 * 1024 = 2097152 and an empty text is 0, but
  // a blank before the unit is refused. A flag is TRUE just for the word "true" in some letter
  // case, without a blank, and FALSE for other texts.
  const Case cases[] = {
      {ekdxpsi, ekdxpgi, " 42 ", "42"},
      {ekdxpsi, ekdxpgi, "4294967295", "4294967295"},
      {ekdxpsi, ekdxpgi, "4294967296", nullptr, DADOZ_PRODUCT_FIELD_ABSENT,
       DADOZ_MSG_PRODUCT_NUMBER_ABSENT},
      {ekdxpsi, ekdxpgi, "12x", nullptr, DADOZ_PRODUCT_FIELD_ABSENT,
       DADOZ_MSG_PRODUCT_NUMBER_ABSENT},
      {ekdxpss, ekdxpgs, "2m", "2097152"},
      {ekdxpss, ekdxpgs, "", "0"},
      {ekdxpss, ekdxpgs, "12 K", nullptr, DADOZ_PRODUCT_FIELD_ABSENT,
       DADOZ_MSG_PRODUCT_SIZE_ABSENT},
      {ekdxpsp, ekdxpgp, "SETUP", "Setup"},  // the atom first met keeps its text
      {ekdxpsp, ekdxpgp, "newparent", "newparent"},
      {ekdxpsp, ekdxpgp, nullptr, nullptr, DADOZ_NOT_FOUND, DADOZ_MSG_PRODUCT_PARENT_ABSENT},
      {ekdxpsv, ekdxpgv, "3.1", "3.1"},
      {ekdxpsb, ekdxpgb, "Label", "Label"},
      {ekdxpsl, ekdxpgl, "c:/not normalised ", "c:/not normalised "},
      {ekdxpsf, ekdxpgf, "f.exe", "f.exe"},
      {ekdxpsc, ekdxpgc, "100%% %X%", "100%% %X%"},  // stored as given
      {ekdxpsvs, ekdxpgvs, "true", "TRUE"},
      {ekdxpsvs, ekdxpgvs, "yes", "FALSE"},
      {ekdxpssl, ekdxpgsl, "TrUe", "TRUE"},
      {ekdxpssl, ekdxpgsl, " TRUE", "FALSE"},
      {ekdxpsst, ekdxpgst, "TRUE", "TRUE"},
      {ekdxpsst, ekdxpgst, "false", "FALSE"},
  };
  ekdx_product *handle = load(fixture("small.prd"));
  ASSERT_NE(handle, nullptr);
  // The rows share one product and run in order. A field left absent by one row is set again by a
  // later one, which shows that the absent state does not stick.
  for (const Case &c : cases) {
    char *err = nullptr;
    // The setter succeeds even for a text it cannot convert; that the value is absent comes out at
    // the getter.
    ASSERT_EQ(c.setter(handle, "Alpha", c.text, &err), DADOZ_OK);
    EXPECT_EQ(err, nullptr);
    int32_t code = -1;
    std::string err_text;
    const std::string got = get(c.getter, handle, "Alpha", &code, &err_text);
    const std::string shown = c.text == nullptr ? "<null>" : c.text;
    if (c.expected == nullptr) {
      EXPECT_EQ(got, "<null>") << shown;
      EXPECT_EQ(code, c.absent_code) << shown;
      EXPECT_EQ(err_text, message_text(c.absent_message)) << shown;
    } else {
      EXPECT_EQ(got, c.expected) << shown;
      EXPECT_EQ(code, DADOZ_OK) << shown;
    }
  }
  ekdxpr(handle);
}

TEST_F(ProductFileTest, UnknownNamesAndNullHandles) {
  using SetterFn = int32_t (*)(ekdx_product *, const char *, const char *, char **);
  const SetterFn setters[] = {ekdxpsi, ekdxpsp, ekdxpsv,  ekdxpss,  ekdxpsb, ekdxpsl,
                              ekdxpsf, ekdxpsc, ekdxpsvs, ekdxpssl, ekdxpsst};
  const fs::path path = fixture("small.prd");
  ekdx_product *handle = load(path);
  const std::string not_found = message_text(DADOZ_MSG_PRODUCT_NOT_FOUND);
  // For getters and setters a null handle looks like one without products: the same code and the
  // same message as for an unknown name.
  for (ekdx_product *h : {handle, static_cast<ekdx_product *>(nullptr)}) {
    for (GetterFn getter : kAllGetters) {
      char *out = nullptr;
      char *err = nullptr;
      EXPECT_EQ(getter(h, "nope", &out, &err), DADOZ_NOT_FOUND);
      EXPECT_EQ(out, nullptr);
      EXPECT_EQ(take(err), not_found);
    }
    for (SetterFn setter : setters) {
      char *err = nullptr;
      EXPECT_EQ(setter(h, "nope", "1", &err), DADOZ_NOT_FOUND);
      EXPECT_EQ(take(err), not_found);
    }
    char *err = nullptr;
    // Deletion tells the two apart and has a code of its own for a null handle, checked further
    // down.
    if (h != nullptr) {
      EXPECT_EQ(ekdxpd(h, "nope", &err), DADOZ_NOT_FOUND);
      EXPECT_EQ(take(err), not_found);
    }
  }
  // Nothing was changed: the save leaves the file alone.
  const auto before = fs::last_write_time(path);
  EXPECT_EQ(ekdxps(handle), DADOZ_OK);
  EXPECT_EQ(fs::last_write_time(path), before);
  ekdxpr(handle);

  char *err = nullptr;
  char **array = nullptr;
  uint16_t count = 0;
  EXPECT_EQ(ekdxpln(nullptr, &array, &count, &err), DADOZ_PRODUCT_NULL_HANDLE);
  EXPECT_EQ(take(err), message_text(DADOZ_MSG_PRODUCT_HANDLE));
  EXPECT_EQ(ekdxpi(nullptr, "a", "1", "", "", "", "", "1", &err), DADOZ_PRODUCT_NULL_HANDLE);
  EXPECT_EQ(take(err), message_text(DADOZ_MSG_PRODUCT_HANDLE));
  EXPECT_EQ(ekdxpd(nullptr, "a", &err), DADOZ_PRODUCT_NULL_HANDLE);
  EXPECT_EQ(take(err), message_text(DADOZ_MSG_NOMEM));
  EXPECT_EQ(ekdxps(nullptr), DADOZ_PRODUCT_NULL_HANDLE);
  // Releasing a null handle succeeds, so a caller may release the result of a failed load without
  // checking it.
  EXPECT_EQ(ekdxpr(nullptr), DADOZ_OK);
}

TEST_F(ProductFileTest, DuplicateNamesGetTheLastAndDeleteTheFirst) {
  // ekdxpi refuses a name that exists, but loading keeps such records, so duplicates can come from
  // a file alone. Lookups find the last of them and deletion removes the first: of the numbers 1,
  // 3 and 4, getters see 4 until it is the only one left.
  ekdx_product *handle =
      load(file_with("dup.prd",
                     "1 Dup root \"first\" \"1\" \"A\" \"\" 1 true true true \"\" \"V\"\n"
                     "2 x root \"x\" \"1\" \"X\" \"\" 1 true true true \"\" \"V\"\n"
                     "3 DUP root \"second\" \"1\" \"B\" \"\" 1 true true true \"\" \"V\"\n"
                     "4 dup root \"third\" \"1\" \"C\" \"\" 1 true true true \"\" \"V\"\n"));
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(get(ekdxpgf, handle, "dup"), "third");
  char *err = nullptr;
  ASSERT_EQ(ekdxpd(handle, "dup", &err), DADOZ_OK);  // the first: number 1
  // A node keeps the name as first met in the file.
  EXPECT_EQ(names(handle), (std::vector<std::string>{"x", "Dup", "Dup"}));
  ASSERT_EQ(ekdxpsf(handle, "Dup", "changed", &err), DADOZ_OK);  // the last
  // The setter picks the same product as the getter, number 4, so a value that was set can be read
  // back even among duplicates.
  EXPECT_EQ(get(ekdxpgf, handle, "dup"), "changed");
  ASSERT_EQ(ekdxpd(handle, "dup", &err), DADOZ_OK);  // number 3
  EXPECT_EQ(get(ekdxpgi, handle, "dup"), "4");
  ASSERT_EQ(ekdxpd(handle, "dup", &err), DADOZ_OK);
  EXPECT_EQ(get(ekdxpgi, handle, "dup"), "<null>");
  EXPECT_EQ(ekdxpd(handle, "dup", &err), DADOZ_NOT_FOUND);
  ekdxfm(err);
  EXPECT_EQ(names(handle), std::vector<std::string>{"x"});
  ekdxpr(handle);
}

TEST_F(ProductFileTest, NamesEndingInInstverAreNotListed) {
  ekdx_product *handle = load(dir_ / "new.prd");
  char *err = nullptr;
  // "instver" alone ends in instver and is hidden. "ver" and "nstver" are shorter than the ending,
  // so the comparison must not reach back before the start of the name.
  for (const char *name : {"setupinstver", "Alpha", "OTHERINSTVER", "ver", "instver", "nstver"}) {
    ASSERT_EQ(ekdxpi(handle, name, "1", "", "", "", "", "1", &err), DADOZ_OK);
  }
  EXPECT_EQ(names(handle), (std::vector<std::string>{"Alpha", "ver", "nstver"}));
  // Three hidden products stay in the handle after these deletions. The count leaves them out, so
  // the list is empty although the handle is not.
  ASSERT_EQ(ekdxpd(handle, "alpha", &err), DADOZ_OK);
  ASSERT_EQ(ekdxpd(handle, "ver", &err), DADOZ_OK);
  ASSERT_EQ(ekdxpd(handle, "nstver", &err), DADOZ_OK);
  EXPECT_TRUE(names(handle).empty());  // count 0, null array
  ekdxpr(handle);
}

// --- Limits and out of memory ---------------------------------------------------

TEST_F(ProductFileTest, TheCountNeverWraps) {
  // Inserting: the 65536th product is refused.
  ekdx_product *handle = load(dir_ / "full.prd");
  char *err = nullptr;
  std::string file_text;
  // 65535 is the most that the 16-bit count of ekdxpln can tell. One product more would wrap it to
  // 0, and the handle would look empty.
  for (int i = 0; i < 65535; ++i) {
    const std::string name = "p" + std::to_string(i);
    ASSERT_EQ(ekdxpi(handle, name.c_str(), "1", "f", "v", "b", "", "1", &err), DADOZ_OK);
    // The same products as a file text, for the loading half of the test.
    file_text += "1 " + name + " root \"f\" \"v\" \"b\" \"\" 1 false false false \"\" \"\"\n";
  }
  EXPECT_EQ(ekdxpi(handle, "one_more", "1", "f", "v", "b", "", "1", &err), DADOZ_NOMEM);
  EXPECT_EQ(take(err), message_text(DADOZ_MSG_NOMEM));
  char **array = nullptr;
  uint16_t count = 0;
  ASSERT_EQ(ekdxpln(handle, &array, &count, &err), DADOZ_OK);
  EXPECT_EQ(count, 65535);
  // The index has 16 bits as well. It ends properly because "<" stops it at 65535; with "<=" it
  // would wrap and never end.
  for (uint16_t i = 0; i < count; ++i) ekdxfm(array[i]);
  ekdxfm(array);
  // The last product accepted, p65534, is still found after the refused insertion.
  EXPECT_EQ(get(ekdxpgf, handle, "P65534"), "f");
  ekdxpr(handle);

  // Loading: reading stops after 65535 products, and the handle is not saved
  // over the rest.
  file_text += "2 last root \"f\" \"v\" \"b\" \"\" 1 false false false \"\" \"\"\n";
  // 65535 records and one more, all of them well formed, so the limit alone stops the reading.
  handle = load(file_with("many.prd", file_text));
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(get(ekdxpgi, handle, "p65534"), "1");
  // The record past the limit is not held, and a save would drop it from the file, hence the
  // refusal below.
  EXPECT_EQ(get(ekdxpgi, handle, "last"), "<null>");
  ASSERT_EQ(ekdxpsv(handle, "p0", "2", &err), DADOZ_OK);
  EXPECT_EQ(ekdxps(handle), DADOZ_PARTIAL_LOAD);
  ekdxpr(handle);
}

TEST_F(ProductFileTest, OutOfMemoryFailsCleanly) {
  const fs::path path = fixture("small.prd");
  const std::string text = read_file(path);
  // Loading: every allocation in turn fails once; each load gives a handle
  // or null, and nothing leaks (the sanitizer build checks).
  bool loaded_whole = false;
  // Each round lets the n-th allocation fail, one later than the round before, until a load gets
  // through without meeting the failure. The bound keeps a load that never succeeds from looping
  // for ever.
  for (uint64_t n = 1; !loaded_whole && n < 5000; ++n) {
    dadoz::alloc_testing::fail_at(n);
    char *err = nullptr;
    ekdx_product *handle = ekdxpl(win(path).c_str(), &err);
    // Asked before the failure is disarmed, while the answer still belongs to this load.
    const bool failed = dadoz::alloc_testing::failed();
    dadoz::alloc_testing::fail_at(0);
    ekdxfm(err);
    if (handle != nullptr) {
      // A handle may come back even though an allocation failed on the way, so a handle alone does
      // not end the search.
      if (!failed) loaded_whole = true;
      ekdxpr(handle);
    }
  }
  // Shows that the loop ended because each allocation had its turn, and not because it ran into
  // the bound.
  EXPECT_TRUE(loaded_whole);

  // Changing and saving: a failure gives 1008 or a save code, and the file
  // stays whole.
  for (uint64_t n = 1; n < 200; ++n) {
    ekdx_product *handle = load(path);
    ASSERT_NE(handle, nullptr);
    char *err = nullptr;
    // Armed after the load, so n counts from the insertion on: small values hit the insertion,
    // larger ones the setter, the getter and then the save.
    dadoz::alloc_testing::fail_at(n);
    const int32_t inserted = ekdxpi(handle, "Gamma", "1", "g", "1", "G", "x", "1", &err);
    ekdxfm(err);
    const int32_t set = ekdxpsc(handle, "Setup", "new", &err);
    ekdxfm(err);
    char *out = nullptr;
    const int32_t got = ekdxpgc(handle, "Setup", &out, &err);
    ekdxfm(out);
    // The save runs even when an earlier call failed, because a handle must stay usable after
    // running out of memory.
    const int32_t saved = ekdxps(handle);
    const bool failed = dadoz::alloc_testing::failed();
    dadoz::alloc_testing::fail_at(0);
    ekdxfm(err);
    for (int32_t code : {inserted, set, got}) {
      EXPECT_TRUE(code == DADOZ_OK || code == DADOZ_NOMEM) << n << " " << code;
    }
    // Only a failure after the new file is in place (its status, 1001)
    // leaves it changed.
    if (saved != DADOZ_OK && saved != DADOZ_FILE_STATUS) {
      EXPECT_EQ(read_file(path), text) << n << " " << saved;
    }
    ekdxpr(handle);
    // The file now holds the changed table. The old text is put back so that the next round starts
    // from the same products and makes the same allocations.
    if (saved == DADOZ_OK || saved == DADOZ_FILE_STATUS) write_file(path, text);
    // No allocation failed in this round, so n has passed the last one and larger values would
    // show nothing new.
    if (!failed) break;
  }
}

}  // namespace
