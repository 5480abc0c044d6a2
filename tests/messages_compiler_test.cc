/*
 * Checks the path from message source text to a binary message file and back. Source is parsed
 * into a MessageSource, built into an image of fixed-size blocks, and dumped as source text again,
 * which must compile to the same bytes. Other tests read the image at fixed offsets to pin the
 * layout, and feed in bad sources and damaged images that must be refused. The last test repeats
 * the round trip through the msgc program and real files.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "messages/message_compiler.h"
#include "messages/message_file_format.h"
#include "messages_fixtures.h"

namespace dadoz {
namespace {

using testing::compile_source;

// Compiles, prints back and compiles again: the same bytes.
void expect_round_trip(const std::vector<unsigned char> &image, const std::string &file_name) {
  // The assertions here end only this helper, so a caller carries on after a failed round trip.
  std::string dumped;
  std::string error;
  ASSERT_TRUE(message_file_dump(image.data(), image.size(), file_name, &dumped, &error)) << error;
  MessageSource again;
  ASSERT_TRUE(message_source_parse(dumped, &again, &error)) << error << "\n" << dumped;
  std::vector<unsigned char> rebuilt;
  // The block limit is 0 even for images built with one, so the breaks between blocks can come
  // only from the dumped text.
  ASSERT_TRUE(message_file_build(again, 0, &rebuilt, &error)) << error;
  EXPECT_EQ(rebuilt, image) << dumped;
}

TEST(MessageCompiler, TheShippedSourceRoundTrips) {
  const std::string text = testing::read_text(DADOZ_SOURCE_DIR "/data/messages/ekn_us.msg");
  MessageSource source;
  std::string error;
  ASSERT_TRUE(message_source_parse(text, &source, &error)) << error;
  EXPECT_EQ(message_file_output_name(source), "eknUS.MSB");
  std::vector<unsigned char> image;
  ASSERT_TRUE(message_file_build(source, 0, &image, &error)) << error;
  expect_round_trip(image, "eknUS.MSB");

  std::string dumped;
  // The file name carries a directory here, and the facility must still come out as plain ekn.
  ASSERT_TRUE(message_file_dump(image.data(), image.size(), "dir/eknUS.MSB", &dumped, &error));
  EXPECT_NE(dumped.find(".facility ekn\n.language AMERICAN\n"), std::string::npos) << dumped;
}

TEST(MessageCompiler, BlockBreaksAttributesAndEscapesRoundTrip) {
  // The source mixes escapes with a raw byte: \x01 and \x20 are spelled out for the parser, while
  // E9 is already a single byte in the text. The closing \x20 stands for a blank at the end of a
  // line. Message 4 has no text, and 65535 is the highest number 16 bits can hold.
  const std::string source =
      ".charset WE8DEC\n.format 2\n"
      "1 plain\n"
      "2/7 with attribute\n"
      ".block\n"
      "3 line end\\n tab\\t back\\\\slash \\x01 high \xE9 trailing\\x20\n"
      "4\n"
      "5   leading blanks\n"
      ".block\n"
      "65535 last\n";
  const std::vector<unsigned char> image = compile_source(source);
  // header, first level, index, three message blocks
  ASSERT_EQ(image.size(), 6 * msb::kBlockSize);
  expect_round_trip(image, "x.MSB");
  // Limited blocks are kept by the ".block" lines the dump writes.
  expect_round_trip(compile_source(testing::numbered_source(700, 1, 3), 3), "eknDK.MSB");
}

TEST(MessageCompiler, LayoutAsWritten) {
  // A limit of 1 gives each of the 300 messages its own block, which makes block positions easy to
  // work out.
  const std::vector<unsigned char> image = compile_source(testing::numbered_source(300), 1);
  const unsigned char *p = image.data();
  EXPECT_STREQ(reinterpret_cast<const char *>(p), "WE8ISO8859P1");
  EXPECT_EQ(msb::get32(p + msb::kFormatMarkerOffset), 1u);
  EXPECT_EQ(msb::get32(p + msb::kIndexCountOffset), 2u);
  EXPECT_EQ(msb::get32(p + msb::kMessageCountOffset), 300u);
  // Header and first level, two index blocks, then 300 message blocks.
  ASSERT_EQ(image.size(), (2 + 2 + 300) * msb::kBlockSize);
  const unsigned char *first = p + msb::kBlockSize;
  // Each first-level entry holds the highest number of one index block: 256 for the first, 300 for
  // the second.
  EXPECT_EQ(msb::get16(first), 256);
  EXPECT_EQ(msb::get16(first + 2), 300);
  const unsigned char *second = p + 3 * msb::kBlockSize;  // index block 2
  EXPECT_EQ(msb::get16(second), 257);
  // The second index block starts at 257, so entry 43 is 257 + 43 = 300 and the one after it is
  // empty.
  EXPECT_EQ(msb::get16(second + 2 * 43), 300);
  EXPECT_EQ(msb::get16(second + 2 * 44), 0);                     // unused
  // Four blocks precede the messages, so message n lies in block 4 + (n - 1).
  const unsigned char *block = p + (4 + 299) * msb::kBlockSize;  // message 300
  EXPECT_EQ(msb::get16(block), 1);
  EXPECT_EQ(msb::get16(block + 2), 300);
  EXPECT_EQ(msb::get16(block + 6), msb::table_end(1));
  // The offset where the next text would start marks the end of this one, so the text's length is
  // the difference of the two offsets.
  EXPECT_EQ(msb::get16(block + 12), msb::table_end(1) + 8);  // "text 300"
}

TEST(MessageCompiler, SourceErrorsNameTheLine) {
  const char *bad[] = {
      "2 b\n1 a\n",           // descending
      "1 a\n1 b\n",           // duplicate
      "0 zero\n",             // number 0
      "70000 big\n",          // beyond 16 bits
      "12x text\n",           // no blank after the number
      "1 bad \\q escape\n",   // unknown escape
      "1 short \\x4\n",       // short hex escape
      ".colour red\n",        // unknown directive
      "1 a\n.charset X\n",    // header after a message
      ".language KLINGON\n",  // unknown language
      ".format 3\n",          // marker not 1 or 2
      "1/x attribute\n",      // attribute not a number
  };
  for (const char *text : bad) {
    SCOPED_TRACE(text);
    MessageSource source;
    std::string error;
    EXPECT_FALSE(message_source_parse(text, &source, &error));
    // rfind with position 0 matches only at the very start, so this requires the error to begin
    // with "line ".
    EXPECT_EQ(error.rfind("line ", 0), 0u) << error;
  }
  MessageSource source;
  std::string error;
  // One character beyond the longest text allowed.
  EXPECT_FALSE(
      message_source_parse("1 " + std::string(msb::kMaxTextLength + 1, 'x'), &source, &error));
  std::vector<unsigned char> image;
  // A source of comments alone is valid to parse; it is the build that refuses it.
  ASSERT_TRUE(message_source_parse("# nothing\n", &source, &error));
  EXPECT_FALSE(message_file_build(source, 0, &image, &error));  // no messages
}

TEST(MessageCompiler, DumpRefusesWhatIsNotAMessageFile) {
  std::vector<unsigned char> image = compile_source("1 a\n2 b\n");
  std::string out;
  std::string error;
  EXPECT_FALSE(message_file_dump(image.data(), 100, "", &out, &error));
  std::vector<unsigned char> damaged = image;
  // Blocks 0 to 2 are the header, first level and index, so block 3 holds the messages, and its
  // bytes 6 and 7 are the first text's offset.
  msb::put16(damaged.data() + 3 * msb::kBlockSize + 6, 600);  // text offset out of range
  EXPECT_FALSE(message_file_dump(damaged.data(), damaged.size(), "", &out, &error));
  // Starting again from the intact image keeps the two kinds of damage apart.
  damaged = image;
  msb::put32(damaged.data() + msb::kMessageCountOffset, 2);  // more blocks than the file has
  EXPECT_FALSE(message_file_dump(damaged.data(), damaged.size(), "", &out, &error));
}

}  // namespace
}  // namespace dadoz

namespace dadoz {
namespace {

// The command line: compile, dump, compile the dump; the two files are equal.
TEST(MessageCompilerTool, DumpOfTheBuiltFileCompilesToTheSameBytes) {
  namespace fs = std::filesystem;
  const fs::path msgc = fs::path(DADOZ_BUILD_DIR) / "tools" / "msgc";
  const fs::path built = fs::path(DADOZ_BUILD_DIR) / "share" / "dadoz" / "eknUS.MSB";
  if (!fs::exists(msgc) || !fs::exists(built)) GTEST_SKIP() << "msgc or eknUS.MSB not built";
  testing::TempDir dir;
  const fs::path dumped = dir.path() / "ekn_us.msg";
  // msgc is given only a directory and forms the file name from the source, so the result has to
  // appear under this name.
  const fs::path again = dir.path() / "eknUS.MSB";
  // The commands go through the shell, so paths are quoted in case they contain blanks.
  const auto q = [](const fs::path &p) { return "\"" + p.string() + "\""; };
  const std::string dump = q(msgc) + " --dump " + q(built) + " > " + q(dumped);
  ASSERT_EQ(std::system(dump.c_str()), 0);
  const std::string compile = q(msgc) + " -d " + q(dir.path()) + " " + q(dumped);
  ASSERT_EQ(std::system(compile.c_str()), 0);
  EXPECT_EQ(testing::read_text(again), testing::read_text(built));
  // The error message is expected and is kept out of the test output.
  const std::string bad = q(msgc) + " --dump " + q(dumped) + " 2>/dev/null";
  EXPECT_NE(std::system(bad.c_str()), 0);  // a source is not a message file
}

}  // namespace
}  // namespace dadoz
