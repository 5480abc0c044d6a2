// Registry entries: reading records and reference lists from a token
// stream, the mode of a mode source, and one entry's written line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "dadoz.h"
#include "frame/library.h"
#include "platform/paths.h"
#include "products/registry_entry.h"
#include "runtime/namespace.h"
#include "runtime/symbol_table.h"
#include "runtime/value_ops.h"
#include "syntax/output_file.h"
#include "syntax/token.h"
#include "syntax/token_stream.h"

namespace {

namespace fs = std::filesystem;
using dadoz::ListCell;
using dadoz::RegistryEntry;

// Binary mode keeps the line ends as they stand on disk. A file that cannot be opened gives an
// empty string.
std::string read_file(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The path goes to path_split with backslashes: "/tmp/x/input.rgs" is handed over as
// "\tmp\x\input.rgs".
dadoz::PathParts parts_of(const fs::path &path) {
  std::string text = path.string();
  for (char &c : text) {
    if (c == '/') c = '\\';
  }
  return dadoz::path_split(text.c_str());
}

// Gives a test a library context, a namespace, a symbol table and a directory. One stream is held
// at a time; it is opened on both tables, so they have to outlive it.
class RegistryEntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(ekdxin(), DADOZ_OK);
    cx_ = dadoz::library_context();
    dadoz::registry_entry_register_type();
    names_ = dadoz::namespace_create(cx_, nullptr, dadoz::kNamespaceBuckets);
    quoted_ = dadoz::symtab_create(cx_, dadoz::kQuotedSymbolBuckets);
    // The running test's name goes into the path, so two tests of this fixture do not meet in one
    // directory.
    dir_ = fs::temp_directory_path() /
           ("dadoz_registry_entry_" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  // Order matters: the stream is closed before the two tables it was opened on are released, and
  // the library is shut down last because cx_ comes from it. A test that opened no stream passes a
  // null stream_ here.
  void TearDown() override {
    dadoz::token_stream_close(cx_, stream_);
    dadoz::namespace_release(cx_, names_, dadoz::string_release_value, dadoz::value_release);
    dadoz::symtab_release(cx_, quoted_, dadoz::string_release_value);
    fs::remove_all(dir_);
    ekdxds();
  }

  // Opens a stream on a file holding `text`.
  dadoz::TokenStream *stream_on(const std::string &text) {
    // The previous stream goes before its file is overwritten, since the same input.rgs is used
    // again. A pointer returned by an earlier call is therefore dead after this one.
    dadoz::token_stream_close(cx_, stream_);
    const fs::path path = dir_ / "input.rgs";
    // The ofstream is a temporary: it is destroyed, and so flushed and closed, at the end of this
    // statement, before the token stream opens the file.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    stream_ = dadoz::token_stream_open(cx_, quoted_, names_, parts_of(path));
    EXPECT_NE(stream_, nullptr);
    return stream_;
  }

  // Follows the tails from the first cell, so the result is in held order. A null name shows up as
  // a mismatch.
  std::vector<std::string> texts_of(ListCell *list) {
    std::vector<std::string> result;
    for (ListCell *cell = list; !dadoz::list_is_end(cx_, cell); cell = cell->tail) {
      const char *name = dadoz::registry_reference_name(cx_, cell->head);
      result.push_back(name == nullptr ? "<null>" : name);
    }
    return result;
  }

  dadoz::Context *cx_ = nullptr;
  dadoz::Namespace *names_ = nullptr;
  dadoz::SymbolTable *quoted_ = nullptr;
  dadoz::TokenStream *stream_ = nullptr;
  fs::path dir_;
};

// Sources 0 and 1 both give mode 0, 2 gives 2 and 4 gives 1. An absent source, 3, 5 and the
// largest 32-bit number give no mode, which the optional keeps apart from mode 0.
TEST_F(RegistryEntryTest, TheModeOfEachModeSource) {
  const struct {
    dadoz::ModeSource source;
    std::optional<std::uint32_t> mode;
  } cases[] = {{0u, 0u},
               {1u, 0u},
               {2u, 2u},
               {3u, std::nullopt},
               {4u, 1u},
               {5u, std::nullopt},
               {std::nullopt, std::nullopt},
               {4294967295u, std::nullopt}};
  for (const auto &c : cases) {
    EXPECT_EQ(dadoz::registry_mode_of(c.source), c.mode);
  }
}

TEST_F(RegistryEntryTest, ReferenceLists) {
  const struct {
    const char *text;
    bool read;
    std::vector<std::string> atoms;  // as held: last written first
  } cases[] = {
      {"[] next", true, {}},
      {"[a] next", true, {"a"}},
      {"[a,b] next", true, {"b", "a"}},
      {"[ a , bb ,c ] next", true, {"c", "bb", "a"}},
      {"[a b] next", false, {}},
      {"[a,] next", false, {}},
      {"[,a] next", false, {}},
      {"[\"a\"] next", false, {}},
      {"[a,b next", false, {}},
      {"a next", false, {}},
      {"[", false, {}},
  };
  for (const auto &c : cases) {
    dadoz::TokenStream *stream = stream_on(c.text);
    ListCell *list = dadoz::reference_list_read(cx_, stream);
    // An empty list "[]" is not null, so null stands for refusal alone.
    EXPECT_EQ(list != nullptr, c.read) << c.text;
    if (list == nullptr) continue;
    EXPECT_EQ(texts_of(list), c.atoms) << c.text;
    // The list ends where its "]" is: the next token is the one after it.
    EXPECT_TRUE(dadoz::token_is_name(cx_, dadoz::token_next(cx_, stream))) << c.text;
    dadoz::list_release(cx_, list, true, nullptr);
  }
}

// Two flags are visible and then open. One flag is open, and visible is then true: " false" gives
// visible true and open false.
TEST_F(RegistryEntryTest, OneFlagOrTwo) {
  const std::string record = "1 A root \"a\" \"1.0\" \"A\" 10 \"01/02/96 03:04:05 PM\" [x] \"d\"";
  const struct {
    const char *flags;
    bool visible;
    bool open;
  } cases[] = {
      {" true false", true, false},
      {" false true", false, true},
      {" false", true, false},
      {" true", true, true},
  };
  for (const auto &c : cases) {
    // The record alone, and followed by another: the token after a single
    // flag starts the next record and is not lost.
    for (const char *after :
         {"", "\n2 B root \"b\" \"1\" \"B\" 1 \"01/02/96 03:04:05 PM\" [] \"e\" true"}) {
      dadoz::TokenStream *stream = stream_on(record + c.flags + after);
      dadoz::RegistryReadStop stop = dadoz::RegistryReadStop::misfit;
      RegistryEntry *entry = dadoz::registry_entry_read(cx_, stream, 2u, &stop);
      ASSERT_NE(entry, nullptr) << c.flags << after;
      EXPECT_EQ(stop, dadoz::RegistryReadStop::none);
      EXPECT_EQ(entry->visible, c.visible) << c.flags;
      EXPECT_EQ(entry->open, c.open) << c.flags;
      EXPECT_EQ(texts_of(entry->references), std::vector<std::string>{"x"});
      ASSERT_NE(entry->mode, nullptr);
      EXPECT_EQ(entry->mode->value, 2u);
      // Reads on from the same stream: with nothing after the record this finds the end, otherwise
      // record 2, whose number shows that its first token was kept.
      RegistryEntry *next = dadoz::registry_entry_read(cx_, stream, 2u, &stop);
      if (*after == '\0') {
        EXPECT_EQ(next, nullptr);
        EXPECT_EQ(stop, dadoz::RegistryReadStop::end);
      } else {
        ASSERT_NE(next, nullptr) << c.flags;
        EXPECT_EQ(next->number->value, 2u);
        EXPECT_STREQ(next->name->text, "B");
        dadoz::registry_entry_release(cx_, next);
      }
      dadoz::registry_entry_release(cx_, entry);
    }
  }
  // A record that does not fit is told from the end of the input.
  dadoz::RegistryReadStop stop = dadoz::RegistryReadStop::none;
  // Without a flag the record is incomplete and counts as a misfit, though the input ends there
  // too.
  EXPECT_EQ(dadoz::registry_entry_read(cx_, stream_on(record), 0u, &stop), nullptr);
  EXPECT_EQ(stop, dadoz::RegistryReadStop::misfit);
  // Blanks and a comment hold no token, so this is the end and not a misfit.
  EXPECT_EQ(dadoz::registry_entry_read(cx_, stream_on("  # nothing\n"), 0u, &stop), nullptr);
  EXPECT_EQ(stop, dadoz::RegistryReadStop::end);
}

TEST_F(RegistryEntryTest, WidthsAndTheWrittenLine) {
  dadoz::TokenStream *stream = stream_on(
      "12 Tools root \"t.exe\" \"1.0\" \"Tools\" 640 \"01/02/96 03:04:05 PM\" [a] \"Tools\" false "
      "true\n");
  RegistryEntry *entry = dadoz::registry_entry_read(cx_, stream, 0u);
  ASSERT_NE(entry, nullptr);
  // References a and bb: [a,bb].
  dadoz::String *a = dadoz::namespace_find_atom(cx_, names_, "a");
  dadoz::String *bb = dadoz::namespace_intern(cx_, names_, dadoz::string_new(cx_, "bb"));
  // Built from the tail: the end cell, then bb, then a in front. The writer goes from the head,
  // which gives [a,bb]. The old list, which refers to a as well, is released after this.
  ListCell *refs = dadoz::list_cons(cx_, a, dadoz::list_cons(cx_, bb, dadoz::list_new(cx_)));
  dadoz::list_release(cx_, entry->references, true, nullptr);
  entry->references = refs;

  dadoz::RegistryWidths widths;
  dadoz::registry_entry_column_widths(cx_, entry, widths);
  // Quotes and brackets count: "t.exe" takes 5 + 2 = 7, the date 20 + 2 = 22, and [a,bb] takes 6.
  // The last 4 is the open flag, true.
  const std::uint16_t expected[dadoz::kRegistryColumns] = {2, 5, 4, 7, 5, 7, 3, 22, 6, 7, 4};
  for (int i = 0; i < dadoz::kRegistryColumns; ++i) EXPECT_EQ(widths[i], expected[i]) << i;

  // Wider columns: numbers and the date right-aligned, the rest left; every
  // column followed by one space; the visible flag not written.
  for (std::uint16_t &w : widths) w = static_cast<std::uint16_t>(w + 2);
  const fs::path path = dir_ / "line.rgs";
  dadoz::OutputFile *output = nullptr;
  ASSERT_EQ(dadoz::output_open(parts_of(path), &output), 0);
  EXPECT_EQ(dadoz::registry_entry_write(cx_, output, entry, widths), 0);
  ASSERT_EQ(dadoz::output_close(output, true), 0);
  EXPECT_EQ(
      read_file(path),
      "  12 Tools   root   \"t.exe\"   \"1.0\"   \"Tools\"     640   \"01/02/96 03:04:05 PM\" "
      "[a,bb]   \"Tools\"   true   ");

  // Absent values have the width 0 and write only padding.
  dadoz::number_release(cx_, entry->number);
  // Cleared so that registry_entry_release at the end does not meet a pointer already given up.
  entry->number = nullptr;
  dadoz::date_release(cx_, entry->date);
  entry->date = nullptr;
  dadoz::registry_entry_column_widths(cx_, entry, widths);
  EXPECT_EQ(widths[0], 0);
  EXPECT_EQ(widths[7], 0);
  EXPECT_FALSE(dadoz::registry_entry_writable(cx_, entry));
  dadoz::registry_entry_release(cx_, entry);
}

}  // namespace
