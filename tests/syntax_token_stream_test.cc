// The character source and the token stream: buffered and streamed reading,
// the look-ahead with push-backs, the predicates and the release rule.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/file_testing.h"
#include "runtime/alloc.h"
#include "syntax/input_file.h"
#include "syntax/token_stream_state.h"
#include "syntax_test_files.h"

namespace dadoz {
namespace {

using testing::describe;
using testing::drain;
using testing::parts_of;
using testing::Runtime;
using testing::TempDir;
using testing::write_file;

// Open descriptors of this process (-1 where that cannot be counted).
int open_descriptors() {
#ifdef _WIN32
  // Under Wine /proc/self/fd lists the emulator's own descriptors, which
  // come and go; the open flags of the input are checked instead.
  return -1;
#endif
  DIR *dir = opendir("/proc/self/fd");
  if (dir == nullptr) return -1;
  int n = 0;
  while (readdir(dir) != nullptr) ++n;
  closedir(dir);
  return n;
}

class TokenStreamTest : public ::testing::Test {
 protected:
  TokenStream *open(const std::string &text, const std::string &name = "file.txt") {
    std::string path = dir_.file(name);
    write_file(path, text);
    return token_stream_open(rt_.context, rt_.quoted, rt_.names, parts_of(path));
  }
  std::string next(TokenStream *stream) {
    return describe(rt_.context, token_next(rt_.context, stream));
  }

  TempDir dir_;
  Runtime rt_;
};

TEST_F(TokenStreamTest, EmptyFileGivesEndAgainAndAgain) {
  TokenStream *stream = open("");
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(next(stream), "end");
  EXPECT_EQ(next(stream), "end");
  token_stream_close(rt_.context, stream);
}

TEST_F(TokenStreamTest, MissingFileOpensNothing) {
  EXPECT_EQ(token_stream_open(rt_.context, rt_.quoted, rt_.names, parts_of(dir_.file("none.prd"))),
            nullptr);
  InputFile *input = reinterpret_cast<InputFile *>(1);
  EXPECT_EQ(input_open(parts_of(dir_.file("none.prd")), &input), 29);
  EXPECT_EQ(input, nullptr);
}

TEST_F(TokenStreamTest, FileNameFoundWithoutRegardToCase) {
  write_file(dir_.file("Products.PRD"), "x");
  PathParts parts = parts_of(dir_.file("PRODUCTS.prd"));
  TokenStream *stream = token_stream_open(rt_.context, rt_.quoted, rt_.names, parts);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(next(stream), "name:x");
  token_stream_close(rt_.context, stream);
}

TEST_F(TokenStreamTest, PushBacks) {
  TokenStream *stream = open("a b c d e");
  // Pushing back before the first token does nothing harmful.
  token_push_back(rt_.context, stream);
  EXPECT_EQ(next(stream), "name:a");
  EXPECT_EQ(next(stream), "name:b");
  EXPECT_EQ(next(stream), "name:c");
  token_push_back(rt_.context, stream);
  token_push_back(rt_.context, stream);
  EXPECT_EQ(next(stream), "name:b");
  EXPECT_EQ(next(stream), "name:c");
  EXPECT_EQ(next(stream), "name:d");
  // Back past the start: everything again, in order.
  for (int i = 0; i < 10; ++i) token_push_back(rt_.context, stream);
  EXPECT_EQ(drain(rt_, stream),
            (std::vector<std::string>{"name:a", "name:b", "name:c", "name:d", "name:e", "end"}));
  token_stream_close(rt_.context, stream);
}

TEST_F(TokenStreamTest, PushBacksReachOverTheLatestTokensOnly) {
  // One name a line: a1 on line 1 ... a300 on line 300. The look-ahead keeps
  // the latest kTokenLookBack tokens; stepping back stops at the oldest.
  std::string text;
  for (int i = 1; i <= 300; ++i) text += "a" + std::to_string(i) + "\n";
  TokenStream *stream = open(text);
  for (int i = 1; i <= 300; ++i) ASSERT_EQ(next(stream), "name:a" + std::to_string(i));
  for (int i = 0; i < 300; ++i) token_push_back(rt_.context, stream);
  const int oldest = 300 - static_cast<int>(kTokenLookBack) + 1;
  EXPECT_EQ(next(stream), "name:a" + std::to_string(oldest));
  EXPECT_EQ(token_stream_token_line(stream), static_cast<std::uint32_t>(oldest));
  for (int i = oldest + 1; i <= 300; ++i) ASSERT_EQ(next(stream), "name:a" + std::to_string(i));
  EXPECT_EQ(next(stream), "end");
  token_stream_close(rt_.context, stream);
}

TEST_F(TokenStreamTest, PushedBackTokenIsTheSameValue) {
  TokenStream *stream = open("\"text\" 42");
  Value s = token_next(rt_.context, stream);
  token_push_back(rt_.context, stream);
  EXPECT_EQ(token_next(rt_.context, stream), s);
  Value n = token_next(rt_.context, stream);
  EXPECT_TRUE(token_is_number(rt_.context, n));
  token_release(rt_.context, s);
  token_release(rt_.context, n);
  token_stream_close(rt_.context, stream);
}

TEST_F(TokenStreamTest, Predicates) {
  TokenStream *stream = open("[ ] , true 7 \"s\" \"p%\" name { 'q");
  using Pred = bool (*)(Context *, Value);
  const Pred preds[] = {token_is_end,    token_is_open_bracket, token_is_close_bracket,
                        token_is_comma,  token_is_boolean,      token_is_number,
                        token_is_string, token_is_name};
  // For each token, which predicate holds (index into preds, -1 none).
  const int expected[] = {1, 2, 3, 4, 5, 6, 6, 7, -1, -1, 0};
  for (int which : expected) {
    Value token = token_next(rt_.context, stream);
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(preds[i](rt_.context, token), i == which) << describe(rt_.context, token);
    }
    EXPECT_FALSE(token_is_none(rt_.context, token));
    token_release(rt_.context, token);
  }
  token_stream_close(rt_.context, stream);
  for (Value none : {static_cast<Value>(nullptr), value_true()}) {
    EXPECT_TRUE(token_is_none(rt_.context, none));
    EXPECT_FALSE(token_is_end(rt_.context, none));
    EXPECT_FALSE(token_is_number(rt_.context, none));
  }
}

TEST_F(TokenStreamTest, ReleaseFreesOnlyNumbersAndStrings) {
  // Run under the leak checker: every number and string released once, the
  // shared and interned tokens never.
  TokenStream *stream = open("1 \"a\" \"%\" b 'c [ true + end");
  drain(rt_, stream);
  token_stream_close(rt_.context, stream);
}

TEST_F(TokenStreamTest, UnreadAtTheStartOfTheBufferIsRefused) {
  write_file(dir_.file("a.txt"), "xy");
  InputFile *input = nullptr;
  ASSERT_EQ(input_open(parts_of(dir_.file("a.txt")), &input), 0);
  EXPECT_TRUE(input_is_buffered(input));
  unsigned char c = 0;
  EXPECT_EQ(input_unread_char(input, 'q'), 29);
  ASSERT_EQ(input_read_char(input, &c), 0);
  EXPECT_EQ(c, 'x');
  EXPECT_EQ(input_unread_char(input, 'z'), 0);
  ASSERT_EQ(input_read_char(input, &c), 0);
  EXPECT_EQ(c, 'z');
  ASSERT_EQ(input_read_char(input, &c), 0);
  EXPECT_EQ(input_read_char(input, &c), 1);
  EXPECT_EQ(input_read_char(input, &c), 1);
  EXPECT_EQ(input_read_char(nullptr, &c), 29);
  input_close(input);
}

// A file of exactly `size` bytes made of records across many lines, with
// Windows line ends, a block comment and strings.
std::string make_file(std::size_t size) {
  std::string text;
  int i = 0;
  while (text.size() < size) {
    text += "[ name" + std::to_string(i) + ", " + std::to_string(i * 7) + ", \"s " +
            std::to_string(i) + "%\", true ] /* c\r\n */ # x\r\n";
    ++i;
  }
  text.resize(size);
  // End cleanly: blanks over whatever token was cut.
  std::size_t tail = text.rfind('\n');
  for (std::size_t k = tail + 1; k < text.size(); ++k) text[k] = ' ';
  return text;
}

TEST_F(TokenStreamTest, BufferedAndStreamedReadingGiveTheSameTokens) {
  const std::string small = make_file(kInputBufferLimit - 1);
  const std::string large = make_file(kInputBufferLimit);
  ASSERT_EQ(small.size(), 65533u);
  ASSERT_EQ(large.size(), 65534u);

  int before = open_descriptors();
  TokenStream *buffered = open(small, "small.txt");
  ASSERT_NE(buffered, nullptr);
  EXPECT_TRUE(input_is_buffered(buffered->input));
  // Read whole and closed before the first token.
  EXPECT_FALSE(input_file_is_open(buffered->input));
  if (before >= 0) {
    EXPECT_EQ(open_descriptors(), before);
  }

  TokenStream *streamed = open(large, "large.txt");
  ASSERT_NE(streamed, nullptr);
  EXPECT_FALSE(input_is_buffered(streamed->input));
  EXPECT_TRUE(input_file_is_open(streamed->input));

  std::vector<std::string> a = drain(rt_, buffered);
  std::vector<std::string> b = drain(rt_, streamed);
  // The streamed file is closed once read to its end.
  EXPECT_FALSE(input_file_is_open(streamed->input));
  if (before >= 0) {
    EXPECT_EQ(open_descriptors(), before);
  }
  // The large file starts with the same text; its tokens start with the
  // small one's (the tail differs by one byte).
  ASSERT_GT(a.size(), 1000u);
  ASSERT_GE(b.size(), a.size() - 1);
  for (std::size_t i = 0; i + 2 < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << i;
  EXPECT_EQ(token_stream_line(buffered), token_stream_line(streamed));
  token_stream_close(rt_.context, buffered);
  token_stream_close(rt_.context, streamed);
}

TEST_F(TokenStreamTest, StreamedReadingAcrossBlockBoundaries) {
  // Tokens, a string and a CR LF pair straddle every 64 KiB block edge.
  std::string text;
  std::vector<std::string> expected;
  int i = 0;
  while (text.size() < 300000) {
    std::string word = "w" + std::to_string(i++);
    text += word + (i % 3 == 0 ? "\r\n" : " ");
    expected.push_back("name:" + word);
    if (i % 5 == 0) {
      text += "\"str\r\ning\" ";
      expected.push_back("\"str\ning\"");
    }
  }
  expected.push_back("end");
  TokenStream *stream = open(text, "big.txt");
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(drain(rt_, stream), expected);
  token_stream_close(rt_.context, stream);
}

#ifndef _WIN32
// Empty path parts read the standard input, in blocks as a large file: a
// carriage return that ends a block still pairs with the line feed that
// starts the next, and the input is left open.
TEST_F(TokenStreamTest, TheStandardInputReadsAsAFileDoes) {
  const std::string path = dir_.file("in.txt");
  write_file(path, std::string(65533, ' ') + "\"a\r\nb\" c");
  const int saved = dup(0);
  const int fd = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(dup2(fd, 0), 0);
  close(fd);
  TokenStream *stream = token_stream_open(rt_.context, rt_.quoted, rt_.names, PathParts{});
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(drain(rt_, stream), (std::vector<std::string>{"\"a\nb\"", "name:c", "end"}));
  token_stream_close(rt_.context, stream);
  EXPECT_NE(fcntl(0, F_GETFD), -1);
  dup2(saved, 0);
  close(saved);
}
#endif

TEST_F(TokenStreamTest, ReadErrorCountsAsEnd) {
  std::string text(200000, ' ');
  text[0] = 'a';
  text[150000] = 'b';
  TokenStream *stream = open(text, "err.txt");
  ASSERT_NE(stream, nullptr);
  file_testing::fail_at(FileOp::read, 2);
  EXPECT_EQ(next(stream), "name:a");
  EXPECT_FALSE(token_stream_read_failed(stream));
  EXPECT_EQ(next(stream), "end");
  file_testing::reset();
  EXPECT_EQ(next(stream), "end");
  // The end was a read error, which the stream keeps telling.
  EXPECT_TRUE(token_stream_read_failed(stream));
  token_stream_close(rt_.context, stream);
}

TEST_F(TokenStreamTest, OutOfMemoryOpensNothing) {
  write_file(dir_.file("m.txt"), "abc");
  for (std::uint64_t n = 1; n < 40; ++n) {
    alloc_testing::fail_at(n);
    TokenStream *stream =
        token_stream_open(rt_.context, rt_.quoted, rt_.names, parts_of(dir_.file("m.txt")));
    bool failed = alloc_testing::failed();
    alloc_testing::fail_at(0);
    if (!failed) {
      ASSERT_NE(stream, nullptr);
      token_stream_close(rt_.context, stream);
      break;
    }
    EXPECT_EQ(stream, nullptr) << n;
  }
}

}  // namespace
}  // namespace dadoz
