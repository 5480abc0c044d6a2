// The value writer: joining path parts, the write primitives with padding,
// the widths, and saving that never destroys the old file.
#include <gtest/gtest.h>

#include <fcntl.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/file_testing.h"
#include "runtime/alloc.h"
#include "syntax/lexer.h"
#include "syntax/output_file.h"
#include "syntax/path_join.h"
#include "syntax/readback.h"
#include "syntax/writer.h"
#include "syntax_test_files.h"

namespace dadoz {
namespace {

using testing::parts_of;
using testing::read_file;
using testing::Runtime;

// The line end the writer's newline becomes on this system.
#ifdef _WIN32
const char kLineEnd[] = "\r\n";
#else
const char kLineEnd[] = "\n";
#endif
using testing::TempDir;
using testing::write_file;

TEST(PathJoinTest, Parts) {
  // The four parts are joined in order. A backslash goes in only where one is missing: "C:" as the
  // first part gains it (C:\PRD.TXT), "C:\" does not get a second one, and "C:" as the second part
  // stays drive-relative (C:file.ext). A directory of "." disappears, an extension gets its dot
  // even without a name (.profile), and null parts count as empty.
  struct Case {
    const char *p1, *p2, *p3, *p4, *joined;
  } cases[] = {
      {"C:", "", "PRD", "TXT", "C:\\PRD.TXT"},
      {"C:\\", "APPS", "X", "", "C:\\APPS\\X"},
      {"D:\\DIR", ".", "F", "MAP", "D:\\DIR\\F.MAP"},
      {"D:\\DIR", "", "F", "MAP", "D:\\DIR\\F.MAP"},
      {"", "dir", "file", "ext", "dir\\file.ext"},
      {"", "C:", "file", "ext", "C:file.ext"},
      {"", "dir\\", "file", "", "dir\\file"},
      {"", ".", "file", "", "file"},
      {"", "", "file", "ext", "file.ext"},
      {"", "", "", "profile", ".profile"},
      {"\\", "", "file", "", "\\file"},
      {"C:\\dir\\", "", "", "", "C:\\dir\\"},
      {"C:\\dir", "", "", "", "C:\\dir"},
      {"", "dir", "", "", "dir"},
      {nullptr, nullptr, nullptr, nullptr, ""},
      {"", "", "", "", ""},
  };
  for (const Case &c : cases) {
    char *joined = path_join(c.p1, c.p2, c.p3, c.p4);
    ASSERT_NE(joined, nullptr);
    EXPECT_STREQ(joined, c.joined);
    // The length leaves out the terminating zero: 10 for C:\PRD.TXT.
    EXPECT_EQ(path_join_length(c.p1, c.p2, c.p3, c.p4), std::strlen(c.joined));
    // The joined path belongs to the caller and goes back through mem_free, also in the round trip
    // below.
    mem_free(joined);
  }
  // Splitting and joining again gives the path back.
  for (const char *path : {"C:\\dir\\sub\\file.ext", "\\file", "dir\\file.ext", "C:dir\\file.x",
                           "a.b.c", "C:\\file"}) {
    char *joined = path_join(path_split(path));
    EXPECT_STREQ(joined, path) << path;
    mem_free(joined);
  }
}

class WriterTest : public ::testing::Test {
 protected:
  // A failed open is recorded with EXPECT because gtest's ASSERT macros need a function that
  // returns void. The test goes on, so callers check the pointer themselves before relying on it.
  OutputFile *open(const std::string &name) {
    OutputFile *out = nullptr;
    EXPECT_EQ(output_open(parts_of(dir_.file(name)), &out), 0);
    return out;
  }

  TempDir dir_;
  Runtime rt_;
};

TEST_F(WriterTest, PrimitivesAndPadding) {
  Context *cx = rt_.context;
  Number *zero = number_new(cx, 0);
  Number *big = number_new(cx, 4294967295u);
  String *s12 = string_new(cx, "twelve chars");
  // The atom is not released with the other values at the end: it is interned in rt_.names, and
  // ~Runtime hands that table string_release_value when it releases it.
  String *atom = namespace_intern(cx, rt_.names, string_new(cx, "Setup"));
  OutputFile *out = open("t.txt");
  ASSERT_NE(out, nullptr);
  // Numbers are padded on the left, strings, atoms, booleans and padded text on the right. The
  // width is a minimum, so a longer value is never cut.
  EXPECT_EQ(write_number(cx, out, zero, 3), 0);        // "  0"
  EXPECT_EQ(write_space(out), 0);                      // " "
  EXPECT_EQ(write_number(cx, out, big, 4), 0);         // wider: whole
  EXPECT_EQ(write_char(out, '|'), 0);                  //
  EXPECT_EQ(write_string(cx, out, s12, 10, true), 0);  // 14 characters, no padding
  EXPECT_EQ(write_char(out, '|'), 0);
  EXPECT_EQ(write_string(cx, out, nullptr, 6, true), 0);  // six spaces
  EXPECT_EQ(write_char(out, '|'), 0);
  EXPECT_EQ(write_string(cx, out, s12, 14, false), 0);
  EXPECT_EQ(write_char(out, '|'), 0);
  EXPECT_EQ(write_atom(cx, out, atom, 7), 0);
  EXPECT_EQ(write_char(out, '|'), 0);
  EXPECT_EQ(write_boolean(cx, out, value_true(), 6), 0);
  EXPECT_EQ(write_boolean(cx, out, nullptr, 0), 0);
  EXPECT_EQ(write_char(out, '|'), 0);
  // A null number writes only its width in blanks. These are the two spaces before "ab" in the
  // expected text; the two after it pad "ab" to four.
  EXPECT_EQ(write_number(cx, out, nullptr, 2), 0);
  EXPECT_EQ(write_text_padded(out, "ab", 4), 0);
  EXPECT_EQ(write_text(out, nullptr), 0);
  EXPECT_EQ(write_text(out, "cd"), 0);
  EXPECT_EQ(write_blanks(out, 200), 0);
  EXPECT_EQ(write_newline(out), 0);
  // The commit has to come before the file is read back, since the target does not hold the text
  // until then.
  EXPECT_EQ(output_close(out, true), 0);
  EXPECT_EQ(read_file(dir_.file("t.txt")),
            "  0 4294967295|\"twelve chars\"|      |twelve chars  |Setup  |true  false|  ab  cd" +
                std::string(200, ' ') + kLineEnd);
  // Atoms given as the token of a name (kind in their header) write the same.
  EXPECT_EQ(width_of_atom(cx, give_token_kind(cx, TokenKind::Name, atom, false)), 5);
  number_release(cx, zero);
  number_release(cx, big);
  string_release(cx, s12);
}

// Every primitive, padded and not, over many times the output buffer, and
// a string nearly as long as the buffer: pieces that end at, run over or fill the
// buffer's end are all written whole and in order.
TEST_F(WriterTest, PiecesAcrossTheBufferEndsAreWrittenWhole) {
  Context *cx = rt_.context;
  String *s = string_new(cx, "text of 17 chars.");
  String *huge = string_new(cx, std::string(65000, 'x').c_str());
  ASSERT_NE(huge, nullptr);
  Number *n = number_new(cx, 4096);
  OutputFile *out = open("pieces.txt");
  ASSERT_NE(out, nullptr);
  std::string want;
  for (int i = 0; i < 4000; ++i) {
    // Widths run from 0 to 22 and so pass the lengths 19 (quoted), 17 (plain) and 4 (number),
    // giving both padded and unpadded pieces. At 22 the quoted string gets 3 blanks, the plain one
    // 5 and the number 18.
    const std::uint16_t w = static_cast<std::uint16_t>(i % 23);
    ASSERT_EQ(write_string(cx, out, s, w, true), 0);
    want += "\"text of 17 chars.\"" + std::string(w > 19 ? w - 19 : 0, ' ');
    ASSERT_EQ(write_string(cx, out, s, w, false), 0);
    want += "text of 17 chars." + std::string(w > 17 ? w - 17 : 0, ' ');
    ASSERT_EQ(write_number(cx, out, n, w), 0);
    want += std::string(w > 4 ? w - 4 : 0, ' ') + "4096";
    ASSERT_EQ(write_boolean(cx, out, i % 2 == 0 ? value_true() : nullptr, w % 7), 0);
    // Here the width is at most 6, against 4 characters for "true" and 5 for "false". Round 6
    // writes "true" and 2 blanks; round 5 writes "false" and none.
    want += std::string(i % 2 == 0 ? "true" : "false") +
            std::string(w % 7 > (i % 2 == 0 ? 4 : 5) ? w % 7 - (i % 2 == 0 ? 4 : 5) : 0, ' ');
    ASSERT_EQ(write_blanks(out, w), 0);
    want += std::string(w, ' ');
    ASSERT_EQ(write_char(out, '|'), 0);
    want += '|';
    // Four times in the run a single piece is about as long as a 16-bit width allows. The quoted
    // string takes 65002 characters, so a width of 65535 leaves 533 blanks.
    if (i % 1000 == 999) {
      ASSERT_EQ(write_string(cx, out, huge, 65535, true), 0);
      want += '"' + std::string(65000, 'x') + '"' + std::string(533, ' ');
      ASSERT_EQ(write_blanks(out, 65535), 0);
      want += std::string(65535, ' ');
    }
    if (i % 10 == 9) {
      ASSERT_EQ(write_newline(out), 0);
      want += kLineEnd;
    }
  }
  ASSERT_EQ(output_close(out, true), 0);
  const std::string got = read_file(dir_.file("pieces.txt"));
  ASSERT_EQ(got.size(), want.size());
  // The sizes must already be equal, because this form of std::mismatch reads `want` as far as
  // `got` reaches. Without a difference the result is got.size(); otherwise the message shows 80
  // characters of each text, starting up to 40 before the first difference.
  const auto differs = std::mismatch(got.begin(), got.end(), want.begin()).first - got.begin();
  EXPECT_EQ(differs, static_cast<std::ptrdiff_t>(got.size()))
      << got.substr(differs > 40 ? differs - 40 : 0, 80) << "\n"
      << want.substr(differs > 40 ? differs - 40 : 0, 80);
  string_release(cx, s);
  string_release(cx, huge);
  number_release(cx, n);
}

// A text reads back from between quotes when it holds no quote and no
// carriage return right before a line feed: each at every place of a text
// longer than two sixteen-byte steps, and a lone carriage return or line
// feed anywhere, which read back.
TEST(ReadBackTest, QuotesAndCarriageReturnsAtEveryPlace) {
  // Forty characters are two steps of sixteen and eight left over, so the loop puts each character
  // inside the steps, at their edges and in the remainder.
  const std::string base(40, 'a');
  EXPECT_TRUE(text_reads_back(base.c_str(), base.size()));
  for (std::size_t at = 0; at < base.size(); ++at) {
    std::string quote = base;
    quote[at] = '"';
    EXPECT_FALSE(text_reads_back(quote.c_str(), quote.size())) << at;
    std::string lone = base;
    lone[at] = '\r';
    EXPECT_TRUE(text_reads_back(lone.c_str(), lone.size())) << at;
    lone[at] = '\n';
    EXPECT_TRUE(text_reads_back(lone.c_str(), lone.size())) << at;
    // A pair needs two places, so the last index is left out. With `at` 15 or 31 the carriage
    // return ends one sixteen-byte step and the line feed starts the next.
    if (at + 1 < base.size()) {
      std::string pair = base;
      pair[at] = '\r';
      pair[at + 1] = '\n';
      EXPECT_FALSE(text_reads_back(pair.c_str(), pair.size())) << at;
      // Two carriage returns in a row are no line end, so replacing the line feed makes the text
      // readable again.
      pair[at + 1] = '\r';
      EXPECT_TRUE(text_reads_back(pair.c_str(), pair.size())) << at;
    }
  }
  // A carriage return that ends the text is followed by its zero.
  EXPECT_TRUE(text_reads_back("0123456789abcde\r", 16));
  // The literal holds nothing but its zero, so the length alone must cause the refusal, before any
  // character is looked at.
  EXPECT_FALSE(text_reads_back("", kTokenTextLimit + 1));
  EXPECT_TRUE(text_reads_back("", 0));
  EXPECT_FALSE(text_reads_back(nullptr, 0));
}

TEST_F(WriterTest, Widths) {
  Context *cx = rt_.context;
  Number *zero = number_new(cx, 0);
  Number *big = number_new(cx, 4294967295u);
  String *s = string_new(cx, "abc");
  EXPECT_EQ(width_of_number(cx, zero), 1);
  EXPECT_EQ(width_of_number(cx, big), 10);
  EXPECT_EQ(width_of_number(cx, nullptr), 0);
  EXPECT_EQ(width_of_string(cx, s, true), 5);
  EXPECT_EQ(width_of_string(cx, s, false), 3);
  // Asking for quotes adds 2 to a string's width, but a null string stays at 0, just as
  // write_string puts no quotes around it.
  EXPECT_EQ(width_of_string(cx, nullptr, true), 0);
  EXPECT_EQ(width_of_atom(cx, s), 3);
  EXPECT_EQ(width_of_atom(cx, nullptr), 0);
  EXPECT_EQ(width_of_boolean(cx, value_true()), 4);
  // Null is the value false here, not a missing one, so its width is that of "false" and not 0.
  EXPECT_EQ(width_of_boolean(cx, nullptr), 5);
  number_release(cx, zero);
  number_release(cx, big);
  string_release(cx, s);
}

TEST_F(WriterTest, NoOutputFileOrContext) {
  EXPECT_EQ(write_char(nullptr, 'x'), 29);
  EXPECT_EQ(write_text(nullptr, "x"), 29);
  EXPECT_EQ(write_blanks(nullptr, 3), 29);
  EXPECT_EQ(write_number(rt_.context, nullptr, nullptr, 3), 29);
  EXPECT_EQ(output_close(nullptr, true), 29);
  OutputFile *out = open("n.txt");
  // A missing context gives 5, unlike the 29 for a missing output. The output can still be closed
  // afterwards, and without a commit no file appears.
  EXPECT_EQ(write_number(nullptr, out, nullptr, 3), 5);
  EXPECT_EQ(output_close(out, false), 0);
  EXPECT_FALSE(std::filesystem::exists(dir_.file("n.txt")));
}

// Names of the directory's entries other than `keep`.
std::vector<std::string> others(const std::filesystem::path &dir, const std::string &keep) {
  std::vector<std::string> names;
  // Whatever a save puts beside its target and fails to clear away shows up in this list.
  for (const auto &entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().filename() != keep) names.push_back(entry.path().filename().string());
  }
  return names;
}

#ifndef _WIN32  // permission bits, fork and descriptors are POSIX
TEST_F(WriterTest, CommitReplacesAndKeepsPermissions) {
  const std::string path = dir_.file("keep.map");
  write_file(path, "old contents\n");
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  OutputFile *out = open("keep.map");
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(write_text(out, "new"), 0);
  // Nothing reaches the target before the commit.
  EXPECT_EQ(read_file(path), "old contents\n");
  EXPECT_EQ(output_close(out, true), 0);
  EXPECT_EQ(read_file(path), "new");
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // st_mode also carries the file type, so only the permission bits are compared.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_TRUE(others(dir_.path(), "keep.map").empty());
}
#endif

TEST_F(WriterTest, NoCommitLeavesTheOldFile) {
  const std::string path = dir_.file("old.prd");
  write_file(path, "old contents\n");
  OutputFile *out = open("old.prd");
  EXPECT_EQ(write_text(out, "partial"), 0);
  EXPECT_EQ(output_close(out, false), 0);
  EXPECT_EQ(read_file(path), "old contents\n");
  EXPECT_TRUE(others(dir_.path(), "old.prd").empty());
}

TEST_F(WriterTest, WriteFailureLeavesTheOldFileWhole) {
  const std::string path = dir_.file("reg.rgs");
  const std::string old = "[ old, 1 ]\n" + std::string(1000, '#') + "\n";
  write_file(path, old);
  // The second block written to the system fails, as a full disk would.
  file_testing::fail_at(FileOp::write, 2);
  OutputFile *out = open("reg.rgs");
  ASSERT_NE(out, nullptr);
  std::int32_t rc = 0;
  int writes = 0;
  // Writes may succeed for a while before the failing block is reached, so the loop runs until one
  // reports it. The bound ends the test if none does: 100000 rounds of 44 characters and a line
  // end are about 4.5 MB.
  while (rc == 0 && writes < 100000) {
    rc = write_text(out, "[ some_name, 12345, \"a string value\", true ]");
    if (rc == 0) rc = write_newline(out);
    ++writes;
  }
  EXPECT_EQ(rc, 29);
  EXPECT_LT(writes, 100000);
  // Every later write fails too, and the commit is refused.
  EXPECT_EQ(write_char(out, 'x'), 29);
  EXPECT_EQ(output_status(out), 29);
  EXPECT_EQ(output_close(out, true), 29);
  file_testing::reset();
  EXPECT_EQ(read_file(path), old);
  EXPECT_TRUE(others(dir_.path(), "reg.rgs").empty());
}

TEST_F(WriterTest, FailedCommitLeavesTheOldFileWhole) {
  // Each of these steps takes part in a commit, and the old file has to survive a failure in any
  // one of them.
  for (FileOp op : {FileOp::write, FileOp::flush, FileOp::rename}) {
    const std::string path = dir_.file("c.map");
    write_file(path, "old\n");
    OutputFile *out = open("c.map");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(write_text(out, "new contents"), 0);
    // Armed only after the text is accepted, so that the first operation counted falls inside
    // output_close.
    file_testing::fail_at(op, 1);
    EXPECT_EQ(output_close(out, true), 29) << static_cast<int>(op);
    file_testing::reset();
    EXPECT_EQ(read_file(path), "old\n");
    EXPECT_TRUE(others(dir_.path(), "c.map").empty());
  }
}

#ifndef _WIN32  // permission bits, fork and descriptors are POSIX
TEST_F(WriterTest, FileSizeLimitInAChild) {
  const std::string path = dir_.file("big.map");
  const std::string old = "old contents that must survive\n";
  write_file(path, old);
  // The size limit is set in a child because it would otherwise hold for the whole test process.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // By default SIGXFSZ kills the process at the limit. Ignored, it lets the write return an
    // error, which the output can report.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {
      100000, 100000
    };
    setrlimit(RLIMIT_FSIZE, &limit);
    OutputFile *out = nullptr;
    if (output_open(parts_of(path), &out) != 0) _exit(2);
    std::int32_t rc = 0;
    // The loop offers up to 1,000,000 bytes, ten times the limit.
    for (int i = 0; i < 100000 && rc == 0; ++i) rc = write_text(out, "0123456789");
    std::int32_t close_rc = output_close(out, true);
    // A gtest failure recorded in the child would not reach the parent, so the outcome travels as
    // the exit status: 0 as expected, 1 for wrong codes, 2 when the open failed. _exit also skips
    // exit handlers and does not flush buffers copied from the parent.
    _exit(rc == 29 && close_rc == 29 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(read_file(path), old);
  EXPECT_TRUE(others(dir_.path(), "big.map").empty());
}
#endif

TEST_F(WriterTest, NewFileAndUnwritableTarget) {
  OutputFile *out = open("fresh.prd");
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(write_text(out, "x"), 0);
  EXPECT_EQ(output_close(out, true), 0);
  EXPECT_EQ(read_file(dir_.file("fresh.prd")), "x");
  // A directory that does not exist.
  OutputFile *none = reinterpret_cast<OutputFile *>(1);
  EXPECT_NE(output_open(parts_of(dir_.file("nodir/x.prd")), &none), 0);
  // The pointer started as a non-null dummy, which shows that a failed open clears it.
  EXPECT_EQ(none, nullptr);
}

#ifndef _WIN32  // permission bits, fork and descriptors are POSIX
TEST_F(WriterTest, StandardOutputIsNeverClosed) {
  OutputFile *out = nullptr;
  // Path parts that are all empty select the standard output.
  ASSERT_EQ(output_open(PathParts{}, &out), 0);
  EXPECT_STREQ(output_full_name(out), "");
  EXPECT_EQ(write_text(out, ""), 0);
  EXPECT_EQ(output_close(out, true), 0);
  // F_GETFD fails on a closed descriptor, so this checks the descriptor itself; the next line
  // checks the stdio stream above it.
  EXPECT_NE(fcntl(STDOUT_FILENO, F_GETFD), -1);
  EXPECT_NE(std::fputs("", stdout), EOF);
}
#endif

TEST_F(WriterTest, OutOfMemoryOpensNothing) {
  // Each round makes a later allocation fail, until an open finishes without meeting the failure.
  // If opening took 3 allocations, rounds 1 to 3 would fail and round 4 would succeed and end the
  // loop.
  for (std::uint64_t n = 1; n < 40; ++n) {
    alloc_testing::fail_at(n);
    OutputFile *out = nullptr;
    std::int32_t rc = output_open(parts_of(dir_.file("m.prd")), &out);
    // Read before fail_at(0) switches the failure off for the checks that follow.
    bool failed = alloc_testing::failed();
    alloc_testing::fail_at(0);
    if (!failed) {
      ASSERT_EQ(rc, 0);
      output_close(out, false);
      break;
    }
    EXPECT_EQ(rc, 5);
    EXPECT_EQ(out, nullptr);
    EXPECT_TRUE(others(dir_.path(), "").empty());
  }
}

}  // namespace
}  // namespace dadoz
