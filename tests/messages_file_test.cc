#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "messages/language.h"
#include "messages/message_file.h"
#include "messages/message_search.h"
#include "messages_fixtures.h"
#include "runtime/alloc.h"

namespace dadoz {
namespace {

namespace fs = std::filesystem;
using testing::compile_source;
using testing::numbered_source;
using testing::write_bytes;

[[maybe_unused]] constexpr char kMissing2644[] =
    "Message 2644 not found;  product=VEZIDIZ; facility=ekn\n";

LanguageSettings settings_of(const char *text) {
  LanguageSettings settings{};
  language_settings_parse(text, std::strlen(text), &settings);
  return settings;
}

// A reader over one directory, with the buffer it asked for (or another size).
class Reader {
 public:
  ~Reader() { message_file_close(&file); }
  std::size_t open(const fs::path &directory, const char *language = kDefaultLanguageSettings) {
    const LanguageSettings settings = settings_of(language);
    asked = message_file_open(&file, directory.string().c_str(), "VEZIDIZ", "ekn", &settings);
    return asked;
  }
  void attach(std::size_t size) {
    buffer.assign(size, 0xEE);
    message_buffer_attach(&file, buffer.empty() ? nullptr : buffer.data(), size);
  }
  void attach() { attach(asked); }
  std::string text(std::int32_t number) { return message_text(&file, number); }
  bool fell_back() const { return file.fallback_mark == kMessageFallback; }

  MessageFile file{};
  std::size_t asked = 0;
  std::vector<unsigned char> buffer;
};

class MessageFileTest : public ::testing::Test {
 protected:
  testing::MessageEnvironment environment;
  testing::TempDir dir;
  fs::path msb() const { return dir.path() / "eknUS.MSB"; }
};

// ---- names ----------------------------------------------------------------

TEST_F(MessageFileTest, NamesWithADirectory) {
  struct Case {
    const char *directory;
    const char *facility;
    const char *language;
    const char *name;
  };
  const Case cases[] = {
      {".", "ekn", "US", ".\\eknUS.MSB"},
      {"..\\dbs", "ekn", "US", "..\\dbs\\eknUS.MSB"},
      {"C:\\INST\\", "ekn", "US", "C:\\INST\\eknUS.MSB"},
      {"C:", "ekn", "US", "C:eknUS.MSB"},
      {"", "ekn", "US", "eknUS.MSB"},
      {".", "ekn", "DK", ".\\eknDK.MSB"},
      {".", "facility", "US", ".\\facilUS.MSB"},  // facility cut to 5
      {".", "ekn", "ABCD", ".\\eknABC.MSB"},      // language part cut to 3
      {".", "ekn", "<language>", ".\\ekn*.MSB"},
  };
  for (const Case &c : cases) {
    char name[256];
    EXPECT_TRUE(message_file_name(c.directory, "VEZIDIZ", c.facility, c.language, name));
    EXPECT_STREQ(name, c.name);
  }
}

TEST_F(MessageFileTest, NamesFromTheStandardSearch) {
  struct Case {
    const char *product_dir;  // VEZIDIZ
    const char *utility;      // UTILITY_MSG
    const char *home;         // ZANTOR_HOME
    const char *dbs;          // ZANTOR_DBS
    const char *name;
  };
  const Case cases[] = {
      {nullptr, nullptr, nullptr, nullptr, "\\RAVIZ\\DBS\\eknUS.MSB"},
      {nullptr, nullptr, "C:\\INST", nullptr, "C:\\INST\\DBS\\eknUS.MSB"},
      {nullptr, nullptr, "C:\\INST\\", nullptr, "C:\\INST\\DBS\\eknUS.MSB"},
      {nullptr, nullptr, "C:", nullptr, "C:DBS\\eknUS.MSB"},
      {nullptr, nullptr, "C:\\INST", "MESSAGES", "C:\\INST\\MESSAGES\\eknUS.MSB"},
      {nullptr, nullptr, nullptr, "M\\", "\\RAVIZ\\M\\eknUS.MSB"},
      {nullptr, "D:\\MSG", "C:\\INST", nullptr, "D:\\MSG\\eknUS.MSB"},
      {"E:\\V\\", "D:\\MSG", "C:\\INST", nullptr, "E:\\V\\eknUS.MSB"},
  };
  for (const Case &c : cases) {
    testing::EnvGuard env;
    auto set = [&](const char *name, const char *value) {
      if (value != nullptr) env.set(name, std::string(value));
    };
    set("VEZIDIZ", c.product_dir);
    set("UTILITY_MSG", c.utility);
    set("ZANTOR_HOME", c.home);
    set("ZANTOR_DBS", c.dbs);
    char name[256];
    EXPECT_TRUE(message_file_name(nullptr, "VEZIDIZ", "ekn", "US", name));
    EXPECT_STREQ(name, c.name);
  }
}

// The directory beside the module, by the install layout's relative path,
// holds no "..": a long install prefix keeps its message file's name
// within the limit.
TEST(MessageDirectory, TheRelativePathTakesAwayTheModulesDirectories) {
  const struct {
    const char *module;
    const char *relative;
    const char *joined;
  } cases[] = {
      {"C:\\APPS\\DADOZ\\BIN\\", "..\\share\\dadoz", "C:\\APPS\\DADOZ\\share\\dadoz"},
      {"\\usr\\lib\\x86_64\\", "..\\..\\share\\dadoz", "\\usr\\share\\dadoz"},
      {"\\opt\\bin\\", "share\\dadoz", "\\opt\\bin\\share\\dadoz"},
      {"\\opt\\bin\\", "..", "\\opt\\"},
      // Nothing left to take away, or a directory "..": joined as they are.
      {"C:\\", "..\\share", "C:\\..\\share"},
      {"\\a\\..\\", "..\\share", "\\a\\..\\..\\share"},
  };
  for (const auto &c : cases) {
    char joined[64];
    ASSERT_TRUE(message_directory_join(c.module, c.relative, joined, sizeof joined)) << c.module;
    EXPECT_STREQ(joined, c.joined) << c.module << " + " << c.relative;
  }
  char small[16];
  EXPECT_FALSE(message_directory_join("\\a\\very\\long\\", "x\\y", small, sizeof small));
  EXPECT_TRUE(message_directory_join("\\a\\very\\long\\", "..\\x", small, sizeof small));
  EXPECT_STREQ(small, "\\a\\very\\x");
}

TEST_F(MessageFileTest, NameOf256CharactersOrMoreIsRefused) {
  char name[256];
  const std::string fits(255 - std::strlen("\\eknUS.MSB"), 'd');
  EXPECT_TRUE(message_file_name(fits.c_str(), "P", "ekn", "US", name));
  EXPECT_EQ(std::strlen(name), 255u);
  const std::string too_long = fits + "d";
  EXPECT_FALSE(message_file_name(too_long.c_str(), "P", "ekn", "US", name));
  testing::EnvGuard env;
  env.set("ZANTOR_HOME", std::string(250, 'h'));
  EXPECT_FALSE(message_file_name(nullptr, "VEZIDIZ", "ekn", "US", name));
}

// ---- opening and looking up ------------------------------------------------

TEST_F(MessageFileTest, ReadsEveryBlockIntoTheBufferAndClosesTheFile) {
  write_bytes(msb(), compile_source(".charset WE8DEC\n2644 The named product was not found.\n"
                                    "2650/3 No such entry.\n"));
  Reader reader;
  ASSERT_EQ(reader.open(dir.path()), 1 * kMessageSlotSize + kMessageBufferControl);
  EXPECT_EQ(reader.file.state, kMessageFileOpen);
  EXPECT_STREQ(reader.file.file_character_set, "WE8DEC");
  reader.attach();
  EXPECT_EQ(reader.file.state, kMessageFileInMemory);
  EXPECT_FALSE(message_io_is_open(&reader.file.file));

  EXPECT_EQ(reader.text(2644), "The named product was not found.");
  EXPECT_FALSE(reader.fell_back());
  EXPECT_EQ(reader.text(2650), "No such entry.");
  EXPECT_EQ(reader.file.attribute, 3);
  // A missing message names the product, the facility and the number.
  EXPECT_EQ(reader.text(2645), "Message 2645 not found;  product=VEZIDIZ; facility=ekn\n");
  EXPECT_TRUE(reader.fell_back());
  EXPECT_EQ(reader.text(2644), "The named product was not found.");
  EXPECT_FALSE(reader.fell_back());
  EXPECT_EQ(reader.text(-1), "Message -1 not found;  product=VEZIDIZ; facility=ekn\n");
  EXPECT_EQ(reader.text(70000), "Message 70000 not found;  product=VEZIDIZ; facility=ekn\n");
}

TEST_F(MessageFileTest, FallbackTemplatesByState) {
  Reader reader;
  EXPECT_EQ(reader.text(7), "message 7 not found; message handle not initialized\n");
  EXPECT_TRUE(reader.fell_back());
  EXPECT_EQ(reader.open(dir.path()), 0u);  // no file there
  EXPECT_EQ(reader.file.state, kMessageFileMissing);
  EXPECT_EQ(reader.text(7),
            "Message 7 not found; No message file for product=VEZIDIZ, facility=ekn");
  EXPECT_TRUE(reader.fell_back());
}

TEST_F(MessageFileTest, TextsAreCutTo121Characters) {
  const std::string long_text(200, 'x');
  write_bytes(msb(), compile_source("1 " + long_text + "\n2 " + std::string(121, 'y') + "\n"));
  Reader reader;
  reader.open(dir.path());
  reader.attach();
  EXPECT_EQ(reader.text(1), std::string(121, 'x'));
  EXPECT_EQ(reader.text(2), std::string(121, 'y'));
}

// Blocks of two messages: 10 20 | 30 40 | 50 60. Found the same way from
// memory and on demand through the index, with any buffer size.
TEST_F(MessageFileTest, BlockBoundariesWithEveryBufferSize) {
  write_bytes(msb(), compile_source(numbered_source(6, 10, 10), 2));
  const std::size_t sizes[] = {3 * kMessageSlotSize + kMessageBufferControl,
                               2 * kMessageSlotSize + kMessageBufferControl,
                               1 * kMessageSlotSize + kMessageBufferControl,
                               kMessageBufferControl,
                               10,
                               0};
  for (std::size_t size : sizes) {
    SCOPED_TRACE(size);
    Reader reader;
    ASSERT_EQ(reader.open(dir.path()), 3 * kMessageSlotSize + kMessageBufferControl);
    reader.attach(size);
    EXPECT_EQ(reader.file.state, size == reader.asked ? kMessageFileInMemory : kMessageFileOpen);
    for (int round = 0; round < 2; ++round) {
      for (int n : {20, 10, 60, 30, 40, 50, 20}) {  // 20, 40, 60 end their blocks
        EXPECT_EQ(reader.text(n), "text " + std::to_string(n));
      }
      for (int n : {5, 15, 25, 45, 61, 0, 65535}) {  // before, between, after the blocks
        reader.text(n);
        EXPECT_TRUE(reader.fell_back()) << n;
      }
    }
  }
}

TEST_F(MessageFileTest, MoreThan256MessageBlocks) {
  write_bytes(msb(), compile_source(numbered_source(600, 3, 7), 2));  // 300 blocks
  for (bool small : {false, true}) {
    SCOPED_TRACE(small);
    Reader reader;
    ASSERT_EQ(reader.open(dir.path()), 300 * kMessageSlotSize + kMessageBufferControl);
    EXPECT_EQ(reader.file.index_block_count, 2u);
    EXPECT_EQ(reader.file.message_block_count, 300u);
    reader.attach(small ? 4 * kMessageSlotSize + kMessageBufferControl : reader.asked);
    for (int i : {0, 1, 510, 511, 512, 513, 599, 300, 0}) {  // 511: last of index block 0
      const int n = 3 + 7 * i;
      EXPECT_EQ(reader.text(n), "text " + std::to_string(n));
    }
    reader.text(3 + 7 * 600);
    EXPECT_TRUE(reader.fell_back());
    reader.text(4);
    EXPECT_TRUE(reader.fell_back());
  }
}

TEST_F(MessageFileTest, HeaderMarker) {
  std::vector<unsigned char> image = compile_source(numbered_source(3));
  for (std::uint32_t marker : {0u, 1u, 2u, 3u, 0x100u}) {
    SCOPED_TRACE(marker);
    msb::put32(image.data() + msb::kFormatMarkerOffset, marker);
    write_bytes(msb(), image);
    Reader reader;
    const bool usable = marker == 1 || marker == 2;
    EXPECT_EQ(reader.open(dir.path()) != 0, usable);
    EXPECT_EQ(reader.file.state, usable ? kMessageFileOpen : kMessageFileMissing);
  }
}

TEST_F(MessageFileTest, FallsBackToTheDefaultLanguagesFile) {
  write_bytes(msb(), compile_source("1 american\n"));
  {
    Reader reader;
    ASSERT_NE(reader.open(dir.path(), "DANISH_DENMARK.WE8ISO8859P1"), 0u);
    EXPECT_TRUE(std::string(reader.file.name).ends_with("eknUS.MSB"));
  }
  write_bytes(dir.path() / "eknDK.MSB", compile_source("1 dansk\n"));
  Reader reader;
  ASSERT_NE(reader.open(dir.path(), "DANISH_DENMARK.WE8ISO8859P1"), 0u);
  reader.attach();
  EXPECT_EQ(reader.text(1), "dansk");
}

// File names are matched without regard to letter case, as on Windows.
TEST_F(MessageFileTest, NameCaseDoesNotMatter) {
  write_bytes(dir.path() / "home" / "dbs" / "EKNus.msb", compile_source("1 found\n"));
  environment.env.set("ZANTOR_HOME", (dir.path() / "home").string());
  Reader reader;
  const LanguageSettings settings = settings_of(kDefaultLanguageSettings);
  reader.asked = message_file_open(&reader.file, nullptr, "VEZIDIZ", "ekn", &settings);
  ASSERT_NE(reader.asked, 0u);
  reader.attach();
  EXPECT_EQ(reader.text(1), "found");
}

// ---- damaged files --------------------------------------------------------

// Counts in the header that cannot describe a message file: the file is not
// used at all.
TEST_F(MessageFileTest, HeaderCountsThatDoNotFitAreNotUsed) {
  const std::vector<unsigned char> good = compile_source(numbered_source(6), 1);  // 6 blocks
  struct Case {
    std::uint32_t index_count;
    std::uint32_t message_count;
  };
  const Case cases[] = {{0, 6},       {1, 0},          {1, 257},        {2, 6},
                        {257, 65000}, {0xFFFFFFFF, 6}, {1, 0xFFFFFFFF}, {256, 65535}};
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message() << c.index_count << " " << c.message_count);
    std::vector<unsigned char> image = good;
    msb::put32(image.data() + msb::kIndexCountOffset, c.index_count);
    msb::put32(image.data() + msb::kMessageCountOffset, c.message_count);
    write_bytes(msb(), image);
    Reader reader;
    EXPECT_EQ(reader.open(dir.path()), 0u);
  }
}

// A header that claims more blocks than the file holds: the buffer asked for
// covers only the blocks that are there; the rest give fallbacks.
TEST_F(MessageFileTest, TruncatedFiles) {
  const std::vector<unsigned char> good = compile_source(numbered_source(6), 1);  // 9 blocks
  ASSERT_EQ(good.size(), 9 * msb::kBlockSize);
  for (std::size_t blocks : {1u, 2u, 3u, 5u, 8u}) {
    SCOPED_TRACE(blocks);
    std::vector<unsigned char> image(good.begin(), good.begin() + blocks * msb::kBlockSize + 100);
    write_bytes(msb(), image);
    Reader reader;
    const std::size_t present = blocks > 3 ? blocks - 3 : 0;
    ASSERT_EQ(reader.open(dir.path()), present * kMessageSlotSize + kMessageBufferControl);
    reader.attach();
    EXPECT_EQ(reader.file.state, kMessageFileOpen);
    for (int n = 1; n <= 6; ++n) {
      const std::string text = reader.text(n);
      if (static_cast<std::size_t>(n) <= present) {
        EXPECT_EQ(text, "text " + std::to_string(n));
      } else {
        EXPECT_TRUE(reader.fell_back()) << n;
      }
    }
  }
  // A header that cannot be read whole is no message file.
  write_bytes(msb(), std::vector<unsigned char>(good.begin(), good.begin() + 100));
  Reader reader;
  EXPECT_EQ(reader.open(dir.path()), 0u);
}

// The file shrinks while it is open for on-demand reading: the read fails and
// the lookup gives the fallback.
TEST_F(MessageFileTest, ReadFailureDuringALookup) {
  write_bytes(msb(), compile_source(numbered_source(4), 1));
  Reader reader;
  ASSERT_NE(reader.open(dir.path()), 0u);
  reader.attach(1 * kMessageSlotSize + kMessageBufferControl);
  ASSERT_EQ(reader.file.state, kMessageFileOpen);
  EXPECT_EQ(reader.text(1), "text 1");
#ifdef _WIN32
  // The reader holds the file shared for reading only, so nobody can cut it.
  GTEST_SKIP() << "the open message file cannot be cut on Windows";
#endif
  fs::resize_file(msb(), 4 * msb::kBlockSize);
  EXPECT_EQ(reader.text(1), "text 1");  // in the buffer
  reader.text(4);
  EXPECT_TRUE(reader.fell_back());
}

// Damage inside the blocks: each mutation gives fallbacks where it reaches
// and never a read outside the data. `block` is the file's block (from 1).
TEST_F(MessageFileTest, DamagedBlocksGiveTheFallback) {
  // Blocks: header, first level, one index block, then message blocks 4
  // (messages 1, 2, 3) and 5 (4, 5, 6).
  const std::vector<unsigned char> good = compile_source(numbered_source(6), 3);
  struct Case {
    const char *what;
    std::size_t block;
    std::size_t offset;
    std::uint16_t value;
    std::vector<int> broken;  // the messages that give fallbacks
  };
  const std::size_t table = msb::table_end(3);
  const Case cases[] = {
      {"entry count 0", 4, 0, 0, {1, 2, 3}},
      {"entry count too large", 4, 0, 0xFFFF, {1, 2, 3}},
      {"entry count 85", 5, 0, 85, {4, 5, 6}},
      {"numbers not ascending", 4, 2 + 6, 1, {1, 2, 3}},
      {"offset past the block", 4, 6 + 6, 600, {1, 2}},
      {"end offset past the block", 4, 6 + 18, 513, {3}},
      {"offset inside the table", 4, 6, static_cast<std::uint16_t>(table - 1), {1}},
      {"offsets reversed", 4, 6 + 18, static_cast<std::uint16_t>(table), {3}},
      {"first level points nowhere", 2, 0, 0, {}},
      {"index entry past the end", 3, 2, 65535, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<unsigned char> image = good;
    msb::put16(image.data() + (c.block - 1) * msb::kBlockSize + c.offset, c.value);
    write_bytes(msb(), image);
    for (bool on_demand : {false, true}) {
      SCOPED_TRACE(on_demand);
      Reader reader;
      ASSERT_NE(reader.open(dir.path()), 0u);
      reader.attach(on_demand ? kMessageBufferControl + kMessageSlotSize : reader.asked);
      for (int n = 1; n <= 6; ++n) {
        const std::string text = reader.text(n);
        const bool broken = std::find(c.broken.begin(), c.broken.end(), n) != c.broken.end();
        // Index damage matters only to on-demand lookups, which may then
        // miss; a message that is found is always its own text.
        if (broken) {
          EXPECT_TRUE(reader.fell_back()) << n;
        } else if (!reader.fell_back()) {
          EXPECT_EQ(text, "text " + std::to_string(n));
        } else {
          EXPECT_TRUE(on_demand && c.block <= 3) << n;
        }
      }
    }
  }
}

// With every block in memory the lookups go through one sorted table of all
// messages. It is made only when the blocks' ranges do not overlap; with
// overlapping ranges (or no memory for the table) the most recently used
// block that covers a number answers, as when blocks are read on demand.
TEST_F(MessageFileTest, InMemoryLookupsWithAndWithoutTheTable) {
  // Message blocks 4 (messages 1, 2, 3) and 5 (4, 5, 6).
  const std::vector<unsigned char> good = compile_source(numbered_source(6), 3);
  for (bool memory : {true, false}) {
    SCOPED_TRACE(memory);
    write_bytes(msb(), good);
    Reader reader;
    ASSERT_NE(reader.open(dir.path()), 0u);
    if (!memory) alloc_testing::fail_at(1);
    reader.attach();
    alloc_testing::fail_at(0);
    ASSERT_EQ(reader.file.state, kMessageFileInMemory);
    EXPECT_EQ(reader.file.table != nullptr, memory);
    for (int n : {6, 1, 3, 4, 2, 5}) EXPECT_EQ(reader.text(n), "text " + std::to_string(n));
    for (int n : {0, 7, 65535}) {
      reader.text(n);
      EXPECT_TRUE(reader.fell_back()) << n;
    }
  }
  // Block 5 holds 2, 5, 6: its range [2, 6] overlaps block 4's [1, 3].
  std::vector<unsigned char> image = good;
  msb::put16(image.data() + 4 * msb::kBlockSize + 2, 2);
  write_bytes(msb(), image);
  Reader reader;
  ASSERT_NE(reader.open(dir.path()), 0u);
  reader.attach();
  ASSERT_EQ(reader.file.state, kMessageFileInMemory);
  EXPECT_EQ(reader.file.table, nullptr);
  EXPECT_EQ(reader.text(2), "text 4");  // block 5 was read last
  EXPECT_EQ(reader.text(1), "text 1");  // block 4 becomes the most recent
  EXPECT_EQ(reader.text(2), "text 2");
}

TEST_F(MessageFileTest, CloseClearsTheRecord) {
  write_bytes(msb(), compile_source(numbered_source(4), 1));
  Reader reader;
  reader.open(dir.path());
  reader.attach(kMessageBufferControl);
  EXPECT_TRUE(message_io_is_open(&reader.file.file));
  message_file_close(&reader.file);
  EXPECT_EQ(reader.file.state, kMessageFileCleared);
  EXPECT_FALSE(message_io_is_open(&reader.file.file));
  EXPECT_EQ(reader.text(1), "message 1 not found; message handle not initialized\n");
}

}  // namespace
}  // namespace dadoz
