// File size and delete codes, native paths, change fingerprints, reading,
// and crash-safe replacement.
#include <gtest/gtest.h>

#include <sys/stat.h>
#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#ifdef _WIN32
#include <windows.h>
#endif
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/file_errors.h"
#include "platform/file_testing.h"
#include "platform/files.h"
#include "platform/native_path.h"
#include "runtime/alloc.h"

namespace fs = std::filesystem;

namespace dadoz {
namespace {

std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void spit(const std::string &path, const std::string &data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << data;
}

// The library's form of a native path.
std::string win(std::string path) {
  for (char &c : path)
    if (c == '/') c = '\\';
  return path;
}

class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    fs::path dir = fs::temp_directory_path() / ("dadoz-files-" + std::to_string(random()));
    ASSERT_TRUE(fs::create_directory(dir));
    dir_ = dir.string();
    file_testing::reset();
  }
  void TearDown() override {
    file_testing::reset();
    file_testing::set_temp_suffix(nullptr);
    alloc_testing::fail_at(0);
    std::error_code ec;
    fs::permissions(dir_, fs::perms::all, ec);
    fs::remove_all(dir_, ec);
  }
  std::string path(const std::string &name) const { return dir_ + "/" + name; }
  // Names in the directory other than those listed.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(dir_))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
#ifndef _WIN32
  // Runs `check` in a child without root's privileges; its exit code is
  // the result (0 = all well). Without root, runs it here.
  int as_unprivileged(const std::function<int()> &check) {
    if (geteuid() != 0) return check();
    chmod(dir_.c_str(), 0777);
    pid_t pid = fork();
    if (pid == 0) {
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(99);
      _exit(check());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 98;
  }
#endif
  std::string dir_;
};

TEST_F(Files, SizeCodes) {
  spit(path("a.txt"), "hello\r\n");
  std::uint64_t size = 7777;
  EXPECT_EQ(file_size(win(path("a.txt")).c_str(), &size), 0);
  EXPECT_EQ(size, 7u);  // bytes on disk, before any line-end translation
  spit(path("empty"), "");
  EXPECT_EQ(file_size(path("empty").c_str(), &size), 0);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(file_size(path("missing").c_str(), &size), kFileIoError);
  EXPECT_EQ(file_size(path("nodir/missing").c_str(), &size), kFileIoError);
  EXPECT_EQ(file_size(dir_.c_str(), &size), kFileAccessDenied);
  EXPECT_EQ(file_size("", &size), kFileIoError);
  // A file's name with a separator after it is no name of anything.
  EXPECT_EQ(file_size((win(path("a.txt")) + "\\").c_str(), &size), kFileInvalidName);
  // Nor is a name longer than any the system keeps.
  EXPECT_EQ(file_size(path(std::string(300, 'n')).c_str(), &size), kFileInvalidName);
}

#ifndef _WIN32
TEST_F(Files, SizeOfAnUnreadableFile) {
  std::uint64_t size = 0;
  spit(path("secret"), "x");
  chmod(path("secret").c_str(), 0);
  std::string secret = path("secret");
  EXPECT_EQ(as_unprivileged([&] { return file_size(secret.c_str(), &size); }), kFileAccessDenied);
}
#endif

TEST_F(Files, DeleteCodes) {
  EXPECT_EQ(file_delete(path("missing").c_str()), 0);
  EXPECT_EQ(file_delete(path("nodir/missing").c_str()), 0);

  spit(path("ro.txt"), "x");
  chmod(path("ro.txt").c_str(), 0444);
  EXPECT_EQ(file_delete(win(path("ro.txt")).c_str()), 0);
  EXPECT_FALSE(fs::exists(path("ro.txt")));

  fs::create_directory(path("sub"));
  EXPECT_EQ(file_delete(path("sub").c_str()), kFileAccessDenied);
  EXPECT_TRUE(fs::exists(path("sub")));

  // Not "gone" while the file is there.
  spit(path("kept.txt"), "x");
  EXPECT_EQ(file_delete((win(path("kept.txt")) + "\\").c_str()), kFileInvalidName);
  EXPECT_TRUE(fs::exists(path("kept.txt")));
  EXPECT_EQ(file_delete(path(std::string(300, 'n')).c_str()), kFileInvalidName);
}

#ifndef _WIN32
TEST_F(Files, DeleteALinkAndInALockedDirectory) {
  // A link is deleted, not the file it names, and that file's mode stays.
  spit(path("target"), "keep");
  chmod(path("target").c_str(), 0444);
  fs::create_symlink(path("target"), path("link"));
  EXPECT_EQ(file_delete(path("link").c_str()), 0);
  EXPECT_FALSE(fs::is_symlink(path("link")));
  EXPECT_EQ(slurp(path("target")), "keep");
  struct stat st;
  ASSERT_EQ(stat(path("target").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0444u);

  // A file in a directory that may not be written stays, with its code,
  // and a read-only one of the deleting user's own stays read-only.
  fs::create_directory(path("locked"));
  spit(path("locked/f"), "x");
  chmod(path("locked/f").c_str(), 0444);
  if (geteuid() == 0) {
    ASSERT_EQ(chown(path("locked/f").c_str(), 65534, 65534), 0);
  }
  chmod(path("locked").c_str(), 0555);
  std::string locked = path("locked/f");
  EXPECT_EQ(as_unprivileged([&] { return file_delete(locked.c_str()); }), kFileAccessDenied);
  EXPECT_TRUE(fs::exists(locked));
  ASSERT_EQ(stat(locked.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0444u);
}

TEST_F(Files, NativePathMatchesComponentsWithoutCase) {
  fs::create_directories(path("Data/SubDir"));
  spit(path("Data/SubDir/File.TXT"), "abc");
  const std::string root = win(dir_);
  struct {
    std::string in, out;
  } cases[] = {
      // As written when it exists.
      {root + "\\Data\\SubDir\\File.TXT", path("Data/SubDir/File.TXT")},
      // Each component found without regard to case.
      {root + "\\data\\SUBDIR\\file.txt", path("Data/SubDir/File.TXT")},
      // A new file keeps its case; its directory is found.
      {root + "\\DATA\\subdir\\New.Map", path("Data/SubDir/New.Map")},
      // Past a missing directory everything stays as given.
      {root + "\\data\\Nope\\X.y", path("Data/Nope/X.y")},
      {root + "\\data\\.\\subdir\\..\\SubDir\\file.txt", path("Data/./SubDir/../SubDir/File.TXT")},
  };
  for (const auto &c : cases) EXPECT_EQ(native_path(c.in.c_str()), c.out) << c.in;
  EXPECT_EQ(native_path(nullptr), "");
  EXPECT_EQ(native_path("a\\b"), "a/b");

  // An exact match wins over another entry differing only in case.
  spit(path("Data/SubDir/file.txt"), "other");
  EXPECT_EQ(native_path((root + "\\Data\\SubDir\\file.txt").c_str()), path("Data/SubDir/file.txt"));
  // With no exact match, the first in byte order.
  EXPECT_EQ(native_path((root + "\\Data\\SubDir\\FILE.txt").c_str()), path("Data/SubDir/File.TXT"));

  // The file operations use it.
  std::uint64_t size = 0;
  EXPECT_EQ(file_size((root + "\\DATA\\SUBDIR\\FILE.TXT").c_str(), &size), 0);
  EXPECT_EQ(size, 3u);
  AtomicFile out;
  ASSERT_EQ(out.open((root + "\\data\\subdir\\Saved.Txt").c_str()), 0);
  ASSERT_EQ(out.write("z", 1), 0);
  ASSERT_EQ(out.commit(), 0);
  EXPECT_EQ(slurp(path("Data/SubDir/Saved.Txt")), "z");
}

// Sets the file's modification time to exactly `ts`.
void set_mtime(const std::string &p, struct timespec ts) {
  struct timespec times[2] = {ts, ts};
  ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
}

TEST_F(Files, FingerprintSeesSameSecondSameSizeChange) {
  const std::string p = path("f.map");
  spit(p, "aaaa");
  struct stat st;
  ASSERT_EQ(stat(p.c_str(), &st), 0);
  FileFingerprint fp;
  ASSERT_EQ(file_fingerprint(p.c_str(), &fp), 0);
  EXPECT_TRUE(fp.valid);
  EXPECT_TRUE(fp.hashed);  // written just now: racy
  EXPECT_TRUE(file_unchanged(p.c_str(), fp));

  // Another writer, same size, and the clock shows the very same time.
  spit(p, "bbbb");
  set_mtime(p, st.st_mtim);
  EXPECT_FALSE(file_unchanged(p.c_str(), fp));
  spit(p, "aaaa");
  set_mtime(p, st.st_mtim);
  EXPECT_TRUE(file_unchanged(p.c_str(), fp));

  // A change within the same second but a different nanosecond.
  struct timespec later = st.st_mtim;
  later.tv_nsec = (later.tv_nsec + 1) % 1000000000;
  set_mtime(p, later);
  EXPECT_FALSE(file_unchanged(p.c_str(), fp));
}

TEST_F(Files, FingerprintOfAnOldFile) {
  const std::string p = path("old.map");
  spit(p, "content");
  struct timespec old = {1000000000, 123456789};
  set_mtime(p, old);
  FileFingerprint fp;
  ASSERT_EQ(file_fingerprint(p.c_str(), &fp), 0);
  EXPECT_FALSE(fp.hashed);
  EXPECT_EQ(fp.mtime_sec, 1000000000);
  EXPECT_EQ(fp.mtime_nsec, 123456789);
  EXPECT_EQ(fp.size, 7u);
  EXPECT_TRUE(file_unchanged(p.c_str(), fp));

  // Replaced by another file with the same time and size: identity differs.
  spit(path("other"), "CONTENT");
  set_mtime(path("other"), old);
  fs::rename(path("other"), p);
  EXPECT_FALSE(file_unchanged(p.c_str(), fp));

  fs::remove(p);
  EXPECT_FALSE(file_unchanged(p.c_str(), fp));
  EXPECT_EQ(file_fingerprint(p.c_str(), &fp), kFileIoError);
  EXPECT_FALSE(fp.valid);
  EXPECT_FALSE(file_unchanged(p.c_str(), FileFingerprint()));
}

#endif

TEST_F(Files, ContentHashDoesNotDependOnPieces) {
  std::string text = "The quick brown fox jumps over the lazy dog, twice over.";
  ContentHash whole;
  whole.update(text.data(), text.size());
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    ContentHash parts;
    parts.update(text.data(), cut);
    parts.update(text.data() + cut, text.size() - cut);
    EXPECT_EQ(parts.value(), whole.value());
  }
  ContentHash a, b;
  a.update("ab", 2);
  b.update("ba", 2);
  EXPECT_NE(a.value(), b.value());
  ContentHash empty, zero;
  zero.update("\0", 1);
  EXPECT_NE(empty.value(), zero.value());
}

TEST_F(Files, ReadAllTranslatesLineEnds) {
  const std::string p = path("r.txt");
  spit(p, "one\r\ntwo\rthree\n\r\n\r");
  FileData data;
  FileFingerprint fp;
  ASSERT_EQ(file_read_all(win(p).c_str(), &data, &fp), 0);
  EXPECT_EQ(std::string(data.data, data.size), "one\ntwo\rthree\n\n\r");
  EXPECT_EQ(fp.size, 18u);  // the fingerprint is of the bytes on disk
  EXPECT_TRUE(file_unchanged(p.c_str(), fp));
  file_data_release(&data);
  EXPECT_EQ(data.data, nullptr);

  spit(p, "");
  ASSERT_EQ(file_read_all(p.c_str(), &data), 0);
  EXPECT_EQ(data.data, nullptr);
  EXPECT_EQ(data.size, 0u);

  EXPECT_EQ(file_read_all(path("missing").c_str(), &data), kFileIoError);

  spit(p, "abc");
  alloc_testing::fail_at(1);
  EXPECT_EQ(file_read_all(p.c_str(), &data), kFileNoMemory);
  alloc_testing::fail_at(0);
  file_testing::fail_at(FileOp::read, 1);
  EXPECT_EQ(file_read_all(p.c_str(), &data), kFileIoError);
  EXPECT_EQ(data.data, nullptr);
}

TEST_F(Files, BlockReaderJoinsLineEndsAcrossBlocks) {
  const std::string p = path("big.txt");
  // A CR LF split by the block boundary, a lone CR at a boundary, and a
  // lone CR at the very end.
  std::string raw(BlockReader::kBlockSize - 1, 'a');
  raw += "\r\n";
  raw += std::string(BlockReader::kBlockSize - 2, 'b');
  raw += "\rc\r\n";
  raw += std::string(3 * BlockReader::kBlockSize, 'd');
  raw += "\r";
  spit(p, raw);
  std::string expected;
  for (std::size_t i = 0; i < raw.size(); ++i)
    if (!(raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')) expected += raw[i];

  BlockReader reader;
  ASSERT_EQ(reader.open(win(p).c_str()), 0);
  std::string got;
  const char *data;
  std::size_t size;
  std::int32_t rc;
  while ((rc = reader.next(&data, &size)) == 0) {
    ASSERT_GT(size, 0u);
    ASSERT_LE(size, BlockReader::kBlockSize);
    got.append(data, size);
  }
  EXPECT_EQ(rc, kFileEndOfFile);
  EXPECT_FALSE(reader.is_open());  // closed as soon as the end was read
  EXPECT_EQ(reader.next(&data, &size), kFileEndOfFile);
  EXPECT_TRUE(got == expected);

  BlockReader missing;
  EXPECT_EQ(missing.open(path("missing").c_str()), kFileIoError);
  EXPECT_EQ(missing.next(&data, &size), kFileIoError);

  BlockReader failing;
  ASSERT_EQ(failing.open(p.c_str()), 0);
  file_testing::fail_at(FileOp::read, 2);
  EXPECT_EQ(failing.next(&data, &size), 0);
  EXPECT_EQ(failing.next(&data, &size), kFileIoError);
}

// Old DOS tools end a text file with Ctrl-Z, which text mode on Windows
// reads as the end: the file's last byte is dropped when it is that mark,
// also at a block's end; a mark anywhere else is delivered.
TEST_F(Files, BlockReaderDropsOnlyAnEndOfFileMarkThatEndsTheFile) {
  const std::size_t block = BlockReader::kBlockSize;
  const std::string mark = "\x1a";
  const std::string cases[] = {
      "abc\r\n" + mark,
      std::string(block - 1, 'a') + mark,           // the last byte of the first block
      std::string(block, 'a') + mark,               // alone in the second block
      std::string(block - 1, 'a') + mark + "b",     // before the next block's data
      std::string(block - 1, 'a') + mark + "\r\n",  // and before a line end
      std::string(block - 2, 'a') + "\r" + mark,    // after a lone carriage return
      std::string(2 * block, 'a') + mark + mark,    // the first of two is data
      mark + std::string(block, 'a'),
  };
  for (const std::string &raw : cases) {
    std::string expected;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
      if (raw[i] == '\x1a' && i + 1 == raw.size()) continue;
      expected += raw[i];
    }
    const std::string p = path("marked.txt");
    spit(p, raw);
    BlockReader reader;
    ASSERT_EQ(reader.open(p.c_str()), 0);
    std::string got;
    const char *data;
    std::size_t size;
    std::int32_t rc;
    while ((rc = reader.next(&data, &size)) == 0) got.append(data, size);
    EXPECT_EQ(rc, kFileEndOfFile);
    EXPECT_TRUE(got == expected) << "case of " << raw.size() << " bytes: " << got.size()
                                 << " delivered, " << expected.size() << " expected";
  }
}

#ifndef _WIN32
TEST_F(Files, BlockReaderReadsStandardInputWithoutClosingIt) {
  const std::string p = path("in.txt");
  spit(p, "a\r\nb");
  int saved = dup(0);
  int fd = open(p.c_str(), O_RDONLY);
  ASSERT_GE(dup2(fd, 0), 0);
  close(fd);
  std::string got;
  {
    BlockReader reader;
    ASSERT_EQ(reader.open_standard_input(), 0);
    const char *data;
    std::size_t size;
    while (reader.next(&data, &size) == 0) got.append(data, size);
  }
  EXPECT_EQ(got, "a\nb");
  EXPECT_NE(fcntl(0, F_GETFD), -1);  // still open
  dup2(saved, 0);
  close(saved);
}
#endif

// --- Atomic replacement ------------------------------------------------------

#ifndef _WIN32
TEST_F(Files, AtomicSaveReplacesAndKeepsMode) {
  const std::string p = path("prod.prd");
  spit(p, "old contents\n");
  chmod(p.c_str(), 0640);
  AtomicFile out;
  ASSERT_EQ(out.open(win(p).c_str()), 0);
  EXPECT_EQ(fs::path(out.temp_name()).filename().string().rfind(".prod.prd.tmp", 0), 0u);
  std::string big(200000, 'x');  // several blocks
  ASSERT_EQ(out.write(big.data(), big.size()), 0);
  ASSERT_EQ(out.put('\n'), 0);
  FileFingerprint fp;
  ASSERT_EQ(out.commit(&fp), 0);
  EXPECT_FALSE(out.is_open());
  EXPECT_EQ(slurp(p), big + "\n");
  struct stat st;
  ASSERT_EQ(stat(p.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(entries(), std::vector<std::string>{"prod.prd"});
  EXPECT_TRUE(fp.valid);
  EXPECT_TRUE(file_unchanged(p.c_str(), fp));
  spit(p, std::string(200000, 'y') + "\n");
  EXPECT_FALSE(file_unchanged(p.c_str(), fp));

  // A new file gets 0666 less the umask.
  mode_t mask = umask(022);
  AtomicFile fresh;
  ASSERT_EQ(fresh.open(path("new.map").c_str()), 0);
  ASSERT_EQ(fresh.commit(), 0);
  umask(mask);
  ASSERT_EQ(stat(path("new.map").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  EXPECT_EQ(slurp(path("new.map")), "");
}

// The new contents are never open to anyone the target shuts out: the
// temporary has the target's mode before the first byte is written, and
// the file keeps its mode (set-id bits too) after the save.
TEST_F(Files, AtomicSaveKeepsTheNewContentsAsPrivateAsTheTarget) {
  for (const mode_t mode : {0600u, 0640u, 0604u, 04755u}) {
    SCOPED_TRACE(mode);
    const std::string p = path("secret.map");
    spit(p, "secret=1\n");
    ASSERT_EQ(chmod(p.c_str(), mode), 0);
    AtomicFile out;
    ASSERT_EQ(out.open(win(p).c_str()), 0);
    struct stat st;
    ASSERT_EQ(stat(out.temp_name().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode) << "the temporary while it is written";
    const std::string text = "secret=2\n" + std::string(200000, 'x');
    ASSERT_EQ(out.write(text.data(), text.size()), 0);
    ASSERT_EQ(out.commit(), 0);
    ASSERT_EQ(stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode);
    EXPECT_EQ(slurp(p), text);
  }
}

// A file whose name is as long as a name may be is saved too (its
// temporary's name is cut to fit), and nothing is left beside it.
TEST_F(Files, AtomicSaveOfTheLongestNames) {
  for (const std::size_t length : {244u, 245u, 250u, 255u}) {
    SCOPED_TRACE(length);
    const std::string name = std::string(length - 4, 'n') + ".map";
    const std::string p = path(name);
    spit(p, "old");
    for (int save = 0; save < 2; ++save) {
      AtomicFile out;
      ASSERT_EQ(out.open(win(p).c_str()), 0);
      ASSERT_EQ(out.write("new", 3), 0);
      ASSERT_EQ(out.commit(), 0);
    }
    EXPECT_EQ(slurp(p), "new");
    EXPECT_EQ(entries(), std::vector<std::string>{name});
    fs::remove(p);
  }
}

// A file saved by an administrator stays its owner's and its group's.
TEST_F(Files, AtomicSaveByAnotherUserKeepsTheOwner) {
  if (geteuid() != 0) GTEST_SKIP() << "only an administrator may save another user's file";
  const std::string p = path("owned.prd");
  spit(p, "old\n");
  const uid_t owner = 65534;
  const gid_t group = 65534;
  ASSERT_EQ(chown(p.c_str(), owner, group), 0);
  ASSERT_EQ(chmod(p.c_str(), 04750), 0);
  AtomicFile out;
  ASSERT_EQ(out.open(win(p).c_str()), 0);
  ASSERT_EQ(out.write("new\n", 4), 0);
  ASSERT_EQ(out.commit(), 0);
  struct stat st;
  ASSERT_EQ(stat(p.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, owner);
  EXPECT_EQ(st.st_gid, group);
  EXPECT_EQ(st.st_mode & 07777, 04750u);
  EXPECT_EQ(slurp(p), "new\n");
}

#endif

#ifdef _WIN32
// A read-only file is made writable to be deleted; when the delete fails
// anyway (another program has it open), it is read-only again, as it was.
TEST_F(Files, AFailedDeleteKeepsTheReadOnlyAttribute) {
  const std::string p = path("held.txt");
  spit(p, "x");
  ASSERT_TRUE(SetFileAttributesA(p.c_str(), FILE_ATTRIBUTE_READONLY));
  HANDLE held = CreateFileA(p.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(file_delete(p.c_str()), kFileSharingViolation);
  CloseHandle(held);
  EXPECT_NE(GetFileAttributesA(p.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_EQ(file_delete(p.c_str()), 0);
  EXPECT_FALSE(fs::exists(p));
}
#endif

#ifdef _WIN32
// Replacement on Windows: MoveFileExA on Windows NT, and on Windows 95 (the
// second run of this program) the renames that stand in for it. Either way
// the file is replaced whole, keeps its hidden attribute, and nothing is
// left beside it.
TEST_F(Files, AtomicSaveReplacesAndKeepsAttributes) {
  const std::string p = path("prod.prd");
  spit(p, "old contents\n");
  ASSERT_TRUE(SetFileAttributesA(p.c_str(), FILE_ATTRIBUTE_HIDDEN));
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    AtomicFile out;
    ASSERT_EQ(out.open(win(p).c_str()), 0);
    const std::string big(200000, static_cast<char>('x' + round));
    ASSERT_EQ(out.write(big.data(), big.size()), 0);
    FileFingerprint fp;
    ASSERT_EQ(out.commit(&fp), 0);
    EXPECT_EQ(slurp(p), big);
    EXPECT_NE(GetFileAttributesA(p.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
    EXPECT_EQ(entries(), std::vector<std::string>{"prod.prd"});
    EXPECT_TRUE(file_unchanged(p.c_str(), fp));
  }
  // A file named in another letter case keeps the name it has.
  spit(path("Mixed.Map"), "old");
  AtomicFile other_case;
  ASSERT_EQ(other_case.open(win(path("MIXED.MAP")).c_str()), 0);
  ASSERT_EQ(other_case.put('m'), 0);
  ASSERT_EQ(other_case.commit(), 0);
  EXPECT_EQ(entries(), (std::vector<std::string>{"Mixed.Map", "prod.prd"}));
  EXPECT_EQ(slurp(path("Mixed.Map")), "m");
  fs::remove(path("Mixed.Map"));
  // A new file is made by the same path.
  AtomicFile fresh;
  ASSERT_EQ(fresh.open(win(path("new.map")).c_str()), 0);
  ASSERT_EQ(fresh.put('n'), 0);
  ASSERT_EQ(fresh.commit(), 0);
  EXPECT_EQ(slurp(path("new.map")), "n");
  // A read-only target is refused and stays as it was.
  ASSERT_TRUE(SetFileAttributesA(p.c_str(), FILE_ATTRIBUTE_READONLY));
  AtomicFile refused;
  EXPECT_EQ(refused.open(win(p).c_str()), kFileAccessDenied);
  EXPECT_EQ(slurp(p), std::string(200000, 'y'));
  SetFileAttributesA(p.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// The file calls take a path of at most MAX_PATH - 1 characters. A file whose
// path is that long or nearly so is saved too: its temporary's name is cut so
// that the temporary's path (and on Windows 95 the name the old file steps
// aside to) fits as well. Nothing is left beside it.
TEST_F(Files, AtomicSaveOfTheLongestPaths) {
  std::string deep = win(dir_);
  if (deep.size() > 200) GTEST_SKIP() << "the temporary directory's path is too long";
  while (deep.size() < 200) {
    deep += "\\dddddddddd";
    ASSERT_TRUE(CreateDirectoryA(deep.c_str(), nullptr));
  }
  for (const std::size_t length : {230u, 247u, 250u, 255u, 259u}) {
    SCOPED_TRACE(length);
    const std::string name = std::string(length - deep.size() - 5, 'n') + ".map";
    const std::string p = deep + "\\" + name;
    ASSERT_EQ(p.size(), length);
    spit(p, "old");
    for (int save = 0; save < 2; ++save) {
      AtomicFile out;
      ASSERT_EQ(out.open(p.c_str()), 0) << "system error " << out.system_error();
      EXPECT_LT(out.temp_name().size(), std::size_t{MAX_PATH});
      ASSERT_EQ(out.write("new", 3), 0);
      ASSERT_EQ(out.commit(), 0) << "system error " << out.system_error();
    }
    EXPECT_EQ(slurp(p), "new");
    std::vector<std::string> left;
    for (const auto &e : fs::directory_iterator(deep))
      if (e.is_regular_file()) left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{name});
    fs::remove(p);
  }
}
#endif

TEST_F(Files, AtomicSaveOfManySmallPiecesAcrossBuffers) {
  // Pieces of every length up to 70 bytes, with single characters and a
  // buffer-sized piece among them, fill the buffer to each possible edge.
  const std::string p = path("pieces.map");
  AtomicFile out;
  ASSERT_EQ(out.open(win(p).c_str()), 0);
  std::string expected;
  const std::string piece(AtomicFile::kBufferSize, 'a');
  for (std::size_t i = 0; expected.size() < 5 * AtomicFile::kBufferSize; ++i) {
    const std::size_t n = i % 71;
    const char c = static_cast<char>('a' + i % 26);
    std::string text(n, c);
    ASSERT_EQ(out.write(text.data(), text.size()), 0);
    ASSERT_EQ(out.put(c), 0);
    expected += text;
    expected += c;
    if (i % 997 == 0) {
      ASSERT_EQ(out.write(piece.data(), piece.size()), 0);
      expected += piece;
    }
  }
  ASSERT_EQ(out.commit(), 0);
  EXPECT_EQ(slurp(p), expected);
}

TEST_F(Files, AtomicSaveAbortAndDestructorLeaveOldFile) {
  const std::string p = path("a.map");
  spit(p, "old");
  {
    AtomicFile out;
    ASSERT_EQ(out.open(p.c_str()), 0);
    ASSERT_EQ(out.write("new", 3), 0);
    out.abort();
    EXPECT_FALSE(out.is_open());
    EXPECT_EQ(out.commit(), kFileIoError);
  }
  {
    AtomicFile out;
    ASSERT_EQ(out.open(p.c_str()), 0);
    ASSERT_EQ(out.write("new", 3), 0);
  }
  EXPECT_EQ(slurp(p), "old");
  EXPECT_EQ(entries(), std::vector<std::string>{"a.map"});
}

TEST_F(Files, AtomicSaveFailureAtEachStepLeavesOldFile) {
  const std::string p = path("reg.rgs");
  const std::string old = "old registry\nline two\n";
  const std::string fresh(3 * AtomicFile::kBufferSize + 17, 'n');
  const struct {
    FileOp op;
    std::uint64_t k;
    int error;
  } cases[] = {
      {FileOp::create, 1, EACCES}, {FileOp::write, 1, ENOSPC}, {FileOp::write, 3, EFBIG},
      {FileOp::write, 4, EIO},     {FileOp::flush, 1, EIO},    {FileOp::close, 1, EIO},
      {FileOp::rename, 1, EXDEV},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(static_cast<int>(c.op) * 100 + static_cast<int>(c.k));
    spit(p, old);
    file_testing::reset();
    file_testing::fail_at(c.op, c.k, c.error);
    AtomicFile out;
    std::int32_t rc = out.open(p.c_str());
    // Written the way the writer does: stop at the first failure.
    for (std::size_t i = 0; rc == 0 && i < fresh.size(); i += 1000)
      rc = out.write(fresh.data() + i, std::min<std::size_t>(1000, fresh.size() - i));
    if (rc == 0) rc = out.commit();
    EXPECT_EQ(rc, kFileIoError);
    EXPECT_EQ(out.system_error(), c.error);
    EXPECT_FALSE(out.is_open());
    EXPECT_EQ(slurp(p), old);
    EXPECT_EQ(entries(), std::vector<std::string>{"reg.rgs"});
    // The failure is kept.
    EXPECT_EQ(out.write("x", 1), kFileIoError);
  }
  // Writes reach the system a block at a time.
  file_testing::reset();
  AtomicFile out;
  ASSERT_EQ(out.open(p.c_str()), 0);
  for (char c : fresh) ASSERT_EQ(out.put(c), 0);
  ASSERT_EQ(out.commit(), 0);
  EXPECT_LE(file_testing::count(FileOp::write), 5u);
  EXPECT_EQ(slurp(p), fresh);
}

TEST_F(Files, AtomicSaveOutOfMemoryOpensNothing) {
  const std::string p = path("o.map");
  spit(p, "old");
  alloc_testing::fail_at(1);
  AtomicFile out;
  EXPECT_EQ(out.open(p.c_str()), kFileNoMemory);
  alloc_testing::fail_at(0);
  EXPECT_FALSE(out.is_open());
  EXPECT_EQ(entries(), std::vector<std::string>{"o.map"});
}

#ifndef _WIN32
TEST_F(Files, AtomicSaveRefusesALinkInPlaceOfItsTemporary) {
  const std::string p = path("m.map");
  spit(p, "old");
  spit(path("victim"), "precious");
  file_testing::set_temp_suffix("FIXED1");
  fs::create_symlink(path("victim"), path(".m.map.tmpFIXED1"));
  AtomicFile out;
  EXPECT_EQ(out.open(p.c_str()), kFileIoError);
  EXPECT_EQ(out.system_error(), EEXIST);
  EXPECT_FALSE(out.is_open());
  EXPECT_EQ(slurp(path("victim")), "precious");
  EXPECT_EQ(slurp(p), "old");
  EXPECT_TRUE(fs::is_symlink(path(".m.map.tmpFIXED1")));
}

TEST_F(Files, AtomicSaveThroughALinkReplacesTheFileItNames) {
  fs::create_directory(path("real"));
  spit(path("real/shared.map"), "old");
  fs::create_symlink(path("real/shared.map"), path("link.map"));
  AtomicFile out;
  ASSERT_EQ(out.open(path("link.map").c_str()), 0);
  ASSERT_EQ(out.write("new", 3), 0);
  ASSERT_EQ(out.commit(), 0);
  EXPECT_TRUE(fs::is_symlink(path("link.map")));
  EXPECT_EQ(slurp(path("real/shared.map")), "new");
  EXPECT_EQ(entries(), (std::vector<std::string>{"link.map", "real"}));
}

// A link to a file not yet there: the save makes the file the link names
// and the link stays, whether its text is relative (to the link's
// directory) or absolute, and through a chain of links.
TEST_F(Files, AtomicSaveThroughALinkToNoFileMakesTheFileItNames) {
  fs::create_directory(path("real"));
  fs::create_directory(path("links"));
  struct Case {
    const char *link;
    std::string text;
    const char *made;
  } cases[] = {{"links/relative.map", "../real/relative.map", "real/relative.map"},
               {"links/absolute.map", path("real/absolute.map"), "real/absolute.map"},
               {"links/chain.map", "hop.map", "real/chain.map"}};
  fs::create_symlink("../real/chain.map", path("links/hop.map"));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.link);
    fs::create_symlink(c.text, path(c.link));
    AtomicFile out;
    ASSERT_EQ(out.open(path(c.link).c_str()), 0);
    ASSERT_EQ(out.write("new", 3), 0);
    ASSERT_EQ(out.commit(), 0);
    EXPECT_TRUE(fs::is_symlink(path(c.link)));
    EXPECT_EQ(slurp(path(c.made)), "new");
  }
}

TEST_F(Files, AtomicSaveRefusesWhatMayNotBeWritten) {
  const std::string p = path("ro.map");
  spit(p, "old");
  chmod(p.c_str(), 0444);
  EXPECT_EQ(as_unprivileged([&] {
              AtomicFile out;
              return out.open(p.c_str());
            }),
            kFileAccessDenied);
  EXPECT_EQ(slurp(p), "old");

  AtomicFile onto_dir;
  fs::create_directory(path("d"));
  EXPECT_EQ(onto_dir.open(path("d").c_str()), kFileAccessDenied);
  AtomicFile nowhere;
  EXPECT_EQ(nowhere.open(path("nodir/x.map").c_str()), kFileIoError);
  EXPECT_EQ(entries(), (std::vector<std::string>{"d", "ro.map"}));
}

TEST_F(Files, SaveStoppedByFileSizeLimitLeavesOldFile) {
  const std::string p = path("limit.map");
  const std::string old(1000, 'o');
  spit(p, old);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {100000, 100000};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(90);
    AtomicFile out;
    if (out.open(p.c_str()) != 0) _exit(91);
    std::string chunk(4096, 'n');
    std::int32_t rc = 0;
    for (int i = 0; rc == 0 && i < 100; ++i) rc = out.write(chunk.data(), chunk.size());
    if (rc == 0) rc = out.commit();
    if (rc != kFileIoError) _exit(92);
    if (out.system_error() != EFBIG) _exit(93);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(slurp(p), old);
  EXPECT_EQ(entries(), std::vector<std::string>{"limit.map"});
}

#endif

}  // namespace
}  // namespace dadoz
