// The release-list functions, through dadoz.h.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "dadoz.h"
#include "lists_fixture.h"
#include "platform/file_testing.h"
#include "platform/profile.h"
#include "runtime/alloc.h"

namespace dadoz::testing {
namespace {

// A file with two releases R1 (packages P1, P2) and R2 (package P2), exactly
// as a save writes it.
const char kTwoReleases[] =
    "[General]\n"
    "FORMAT_VERSION=1.0.0.0.0\n"
    "RELEASE=R1,R2\n"
    "\n"
    "[R1]\n"
    "Description=First release\n"
    "Version=1.1\n"
    "PART_NUMBER=A10\n"
    "Packages=P1,P2\n"
    "\n"
    "\n"
    "[R2]\n"
    "Description=Second release\n"
    "Version=1.2\n"
    "PART_NUMBER=A11\n"
    "Packages=P2\n"
    "\n"
    "[P1]\n"
    "NAME=Base\n"
    "VERSION=1.0\n"
    "DESCRIPTION=Base files\n"
    "PART_NUMBER=B1\n"
    "OS=nt\n"
    "OS_VERSION=4.0\n"
    "LONG_NAME=Base package\n"
    "\n"
    "[P2]\n"
    "NAME=Tools\n"
    "VERSION=1.0\n"
    "DESCRIPTION=Tools\n"
    "PART_NUMBER=B2\n"
    "OS=nt\n"
    "OS_VERSION=4.0\n"
    "LONG_NAME=Tool package\n";

class ReleaseTest : public ListsTest {
 protected:
  ekdx_release *load(const std::string &file) {
    char *err = nullptr;
    ekdx_release *handle = ekdxll(file.c_str(), &err);
    EXPECT_NE(handle, nullptr);
    EXPECT_EQ(err, nullptr);
    ekdxfm(err);
    return handle;
  }
  std::vector<std::string> names(ekdx_release *h) {
    char **array = nullptr;
    std::uint16_t count = 99;
    EXPECT_EQ(ekdxlgl(h, &array, &count), 0);
    return taken(array, count);
  }
  std::vector<std::string> packages(ekdx_release *h, const char *release) {
    char **array = nullptr;
    std::uint16_t count = 99;
    EXPECT_EQ(ekdxlgp(h, release, &array, &count), 0);
    return taken(array, count);
  }
  std::string description(ekdx_release *h, const char *release) {
    char *text = nullptr;
    EXPECT_EQ(ekdxlgd(h, release, &text), 0);
    return taken(text);
  }
  std::string package_version(ekdx_release *h, const char *section) {
    char *text = nullptr;
    EXPECT_EQ(ekdxlpgv(h, section, &text), 0);
    return taken(text);
  }
};

using Strings = std::vector<std::string>;

TEST_F(ReleaseTest, ReadsEveryFieldAndWritesTheFileBackByteForByte) {
  const std::string file = write("rel.ini", kTwoReleases);
  ekdx_release *h = load(file);
  EXPECT_EQ(names(h), (Strings{"R1", "R2"}));
  EXPECT_EQ(description(h, "r1"), "First release");  // names found without regard to case
  char *text = nullptr;
  EXPECT_EQ(ekdxlgv(h, "R2", &text), 0);
  EXPECT_EQ(taken(text), "1.2");
  EXPECT_EQ(ekdxlgpn(h, "R2", &text), 0);
  EXPECT_EQ(taken(text), "A11");
  EXPECT_EQ(packages(h, "R1"), (Strings{"Base", "Tools"}));  // the NAME values
  struct {
    std::int32_t (*get)(ekdx_release *, const char *, char **);
    const char *want;
  } fields[] = {{ekdxlpgd, "Base files"}, {ekdxlpgv, "1.0"},          {ekdxlpgo, "nt"},
                {ekdxlpgov, "4.0"},       {ekdxlpgl, "Base package"}, {ekdxlpgm, ""}};
  for (const auto &f : fields) {
    EXPECT_EQ(f.get(h, "p1", &text), 0);
    EXPECT_EQ(taken(text), f.want);
  }
  EXPECT_EQ(ekdxls(h, 1), 0);
  EXPECT_EQ(read(file), native_lines(kTwoReleases));
  EXPECT_EQ(files(), Strings{"rel.ini"});
  EXPECT_EQ(ekdxlr(h), 0);
}

// A name without a directory is a file of the current directory for the
// load and the save alike (the Windows profile call alone would look for
// it in the Windows directory), so a save is what the next load reads.
TEST_F(ReleaseTest, ABareNameLoadsAndSavesTheFileOfTheCurrentDirectory) {
  write("bare.ini", kTwoReleases);
  const std::filesystem::path saved = std::filesystem::current_path();
  std::filesystem::current_path(path(""));
  ekdx_release *h = load("bare.ini");
  if (h != nullptr) {
    EXPECT_EQ(names(h), (Strings{"R1", "R2"}));
    EXPECT_EQ(ekdxlsd(h, "R1", "Changed"), 0);
    EXPECT_EQ(ekdxls(h, 1), 0);
    EXPECT_EQ(ekdxlr(h), 0);
    h = load("bare.ini");
    EXPECT_EQ(description(h, "R1"), "Changed");
    ekdxlr(h);
  }
  std::filesystem::current_path(saved);
  EXPECT_EQ(files(), Strings{"bare.ini"});
}

TEST_F(ReleaseTest, ASaveWritesTheCanonicalFormAndDropsWhatNoReleaseReaches) {
  // Keys in other case and order, comments, blanks around keys, unknown keys
  // and a package section no release lists: a save writes the plain form.
  const std::string file = write("rel.ini",
                                 "; release list\n"
                                 "[general]\n"
                                 "release = R1,R2\n"
                                 "format_version=1.0.0.0.0\n"
                                 "[P2]\nlong_name=Tool package\nOS_Version=4.0\nos=nt\n"
                                 "part_number=B2\ndescription=Tools\nversion=1.0\nname=Tools\n"
                                 "[Orphan]\nNAME=never read\n"
                                 "[R2]\nPACKAGES=P2\nPART_NUMBER=A11\nVERSION=1.2\n"
                                 "DESCRIPTION=Second release\nUNKNOWN=x\n"
                                 "[R1]\nDescription=First release\nVersion=1.1\n"
                                 "PART_NUMBER=A10\nPackages=P1,P2\n"
                                 "[P1]\nNAME=Base\nVERSION=1.0\nDESCRIPTION=Base files\n"
                                 "PART_NUMBER=B1\nOS=nt\nOS_VERSION=4.0\n"
                                 "LONG_NAME=Base package\n");
  ekdx_release *h = load(file);
  EXPECT_EQ(ekdxls(h, 1), 0);
  EXPECT_EQ(read(file), native_lines(kTwoReleases));
  ekdxlr(h);
}

TEST_F(ReleaseTest, FormatVersionDecidesWhetherTheFileIsRead) {
  struct Case {
    const char *general;
    bool accepted;
  } cases[] = {
      {"FORMAT_VERSION=1.0.0.0.0\n", true},
      {"format_version = 1.0.0.0.0 \n", true},
      {"FORMAT_VERSION=1.0.0.0.1\n", false},
      {"FORMAT_VERSION=\n", false},
      {"", false},
      {"FORMAT_VERSION=1.0.0.0\n", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.general);
    const std::string file =
        write("v.ini", std::string("[General]\n") + c.general + "RELEASE=R1\n[R1]\nVersion=1\n");
    char sentinel = 0;
    char *err = &sentinel;
    ekdx_release *h = ekdxll(file.c_str(), &err);
    if (c.accepted) {
      ASSERT_NE(h, nullptr);
      EXPECT_EQ(err, nullptr);
      EXPECT_EQ(names(h), Strings{"R1"});
      ekdxlr(h);
    } else {
      EXPECT_EQ(h, nullptr);
      EXPECT_EQ(err, &sentinel);  // no message: err as it was
    }
  }
}

TEST_F(ReleaseTest, AMissingFileGivesNullAndTheFileStatusMessage) {
  char *err = nullptr;
  EXPECT_EQ(ekdxll(path("absent.ini").c_str(), &err), nullptr);
  EXPECT_EQ(taken(err), message(DADOZ_MSG_FILE_STATUS));
  EXPECT_EQ(ekdxll(nullptr, nullptr), nullptr);
}

TEST_F(ReleaseTest, AFileWithoutReleasesSavesAsTheGeneralSectionAlone) {
  const std::string file = write("e.ini", "[General]\nFORMAT_VERSION=1.0.0.0.0\nRELEASE=\n");
  ekdx_release *h = load(file);
  char **array = reinterpret_cast<char **>(1);
  std::uint16_t count = 7;
  EXPECT_EQ(ekdxlgl(h, &array, &count), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(array, nullptr);
  EXPECT_EQ(ekdxls(h, 1), 0);
  EXPECT_EQ(read(file), native_lines("[General]\nFORMAT_VERSION=1.0.0.0.0\nRELEASE="));
  ekdxlr(h);
}

TEST_F(ReleaseTest, CommaListsKeepBlanksAndDropEmptyItems) {
  const std::string file = write("c.ini",
                                 "[General]\nFORMAT_VERSION=1.0.0.0.0\nRELEASE=R1, R2,,\n"
                                 "[R1]\nPackages=,P1,,P2,\n[R2]\nDescription=second\n"
                                 "[P1]\nNAME=one\n[P2]\nNAME=two\n");
  ekdx_release *h = load(file);
  EXPECT_EQ(names(h), (Strings{"R1", " R2"}));
  // " R2" names the section " R2"; the reader drops the blanks around a
  // section name, so it finds [R2].
  EXPECT_EQ(description(h, " R2"), "second");
  EXPECT_EQ(packages(h, "R1"), (Strings{"one", "two"}));
  ekdxli(h, "R3");
  EXPECT_EQ(ekdxls(h, 0), 0);
  const std::string written = read(file);
  EXPECT_NE(written.find(native_lines("RELEASE=R1, R2,R3\n")), std::string::npos) << written;
  EXPECT_NE(written.find(native_lines("\n[ R2]\n")), std::string::npos) << written;
  EXPECT_NE(written.find(native_lines("Packages=P1,P2\n")), std::string::npos) << written;
  ekdxlr(h);
  h = load(file);
  EXPECT_EQ(names(h), (Strings{"R1", " R2", "R3"}));
  EXPECT_EQ(description(h, " R2"), "second");
  ekdxlr(h);
}

TEST_F(ReleaseTest, ReleasesListingOnePackageInAnyCaseShareIt) {
  const std::string file = write("s.ini",
                                 "[General]\nFORMAT_VERSION=1.0.0.0.0\nRELEASE=R1,R2\n"
                                 "[R1]\nPackages=P1\n[R2]\nPackages=p1\n"
                                 "[P1]\nNAME=Base\nVERSION=1.0\n[p1]\nNAME=other\n");
  ekdx_release *h = load(file);
  EXPECT_EQ(packages(h, "R2"), Strings{"Base"});  // read once, from the first listing
  EXPECT_EQ(ekdxlpsv(h, "P1", "2.0"), 0);
  EXPECT_EQ(package_version(h, "p1"), "2.0");  // one record, seen by both releases
  EXPECT_EQ(ekdxls(h, 1), 0);
  std::string written = read(file);
  EXPECT_EQ(written.find("[p1]"), std::string::npos) << written;
  EXPECT_NE(written.find(native_lines("\n[P1]\nNAME=Base\nVERSION=2.0\n")), std::string::npos)
      << written;
  // Two references: deleting one release keeps the package, deleting both
  // drops it.
  EXPECT_EQ(ekdxld(h, "r1"), 0);
  EXPECT_EQ(package_version(h, "P1"), "2.0");
  EXPECT_EQ(ekdxld(h, "R2"), 0);
  char *text = nullptr;
  EXPECT_EQ(ekdxlpgv(h, "P1", &text), DADOZ_PACKAGE_NOT_FOUND);
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(ekdxls(h, 1), 0);
  EXPECT_EQ(read(file), native_lines("[General]\nFORMAT_VERSION=1.0.0.0.0\nRELEASE="));
  ekdxlr(h);
}

// The reader finds a section without the blanks around its name, so a
// package listed as " P1" (after a comma) is the package of the section
// [P1]: one record, whatever blanks and letter case each listing gives it.
TEST_F(ReleaseTest, ListingsOfOneSectionWithBlanksAroundShareItsPackage) {
  struct Case {
    const char *r1;
    const char *r2;
    const char *written_r2;  // as the save writes R2's list
  } cases[] = {
      {"P1", "P0, P1", "P0,P1"},
      {"P0, P1", "P1", "P1"},
      {"P1,P0", "P0,\tp1 ", "P0,P1"},
      {"P0, P1", "P0, p1", "P0,P1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.r1) + " / " + c.r2);
    const std::string file = write("b.ini",
                                   "[General]\nFORMAT_VERSION=1.0.0.0.0\nRELEASE=R1,R2\n[R1]\n"
                                   "Packages=" +
                                       std::string(c.r1) + "\n[R2]\nPackages=" + c.r2 +
                                       "\n[P0]\nNAME=zero\n[P1]\nNAME=one\nVERSION=1.0\n");
    ekdx_release *h = load(file);
    EXPECT_EQ(ekdxlpsv(h, "P1", "2.0"), 0);
    EXPECT_EQ(package_version(h, " p1"), "2.0");
    EXPECT_EQ(ekdxls(h, 1), 0);
    ekdxlr(h);
    const std::string written = read(file);
    EXPECT_NE(written.find(native_lines("[R2]\nDescription=\nVersion=\nPART_NUMBER=\nPackages=" +
                                        std::string(c.written_r2) + "\n")),
              std::string::npos)
        << written;
    EXPECT_EQ(written.find("[ "), std::string::npos) << written;
    h = load(file);
    EXPECT_EQ(packages(h, "R2").back(), "one");
    EXPECT_EQ(package_version(h, "P1"), "2.0");
    // Both listings refer to it: it goes with the second release deleted.
    EXPECT_EQ(ekdxld(h, "R1"), 0);
    EXPECT_EQ(package_version(h, "P1"), "2.0");
    EXPECT_EQ(ekdxld(h, "R2"), 0);
    char *text = nullptr;
    EXPECT_EQ(ekdxlpgv(h, "P1", &text), DADOZ_PACKAGE_NOT_FOUND);
    ekdxlr(h);
  }
}

TEST_F(ReleaseTest, SettingPackagesRegistersNewOnesAndDeletionDropsTheNewListOnly) {
  const std::string file = write("p.ini",
                                 "[General]\nFORMAT_VERSION=1.0.0.0.0\nRELEASE=R1,R2\n"
                                 "[R1]\nPackages=P1\n[R2]\nPackages=P2\n"
                                 "[P1]\nNAME=one\n[P2]\nNAME=two\n");
  ekdx_release *h = load(file);
  const char *list[] = {"P9", "p2", "P9"};
  EXPECT_EQ(ekdxlsp(h, "R1", list, 3), 0);
  EXPECT_EQ(packages(h, "R1"), (Strings{"P9", "two", "P9"}));
  EXPECT_EQ(ekdxls(h, 1), 0);
  std::string written = read(file);
  EXPECT_NE(
      written.find(native_lines("[R1]\nDescription=\nVersion=\nPART_NUMBER=\nPackages=P9,P2,P9\n")),
      std::string::npos)
      << written;
  EXPECT_NE(written.find(native_lines("\n[P9]\nNAME=P9\nVERSION=\nDESCRIPTION=\nPART_NUMBER=\n"
                                      "OS=\nOS_VERSION=\nLONG_NAME=\n")),
            std::string::npos)
      << written;
  EXPECT_NE(written.find("[P1]"), std::string::npos);  // the old list's package stays
  // Deleting R1 drops the new list's references: P9 twice (gone), P2 once
  // (still listed by R2). P1, named by the list before, stays registered.
  EXPECT_EQ(ekdxld(h, "R1"), 0);
  char *text = nullptr;
  EXPECT_EQ(ekdxlpgd(h, "P9", &text), DADOZ_PACKAGE_NOT_FOUND);
  EXPECT_EQ(ekdxlpgd(h, "P2", &text), 0);
  ekdxfm(text);
  EXPECT_EQ(ekdxlpgd(h, "P1", &text), 0);
  ekdxfm(text);
  EXPECT_EQ(ekdxlsp(h, "R1", list, 3), DADOZ_PACKAGE_RELEASE_NOT_FOUND);
  ekdxlr(h);
}

TEST_F(ReleaseTest, TwoReleasesOfOneNameTheFirstIsFoundAndDeletedFirst) {
  const std::string file = write("d.ini",
                                 "[General]\nFORMAT_VERSION=1.0.0.0.0\nRELEASE=R1\n"
                                 "[R1]\nDescription=file\nPackages=P1\n[P1]\nNAME=one\n");
  ekdx_release *h = load(file);
  EXPECT_EQ(ekdxli(h, "r1"), 0);
  EXPECT_EQ(names(h), (Strings{"R1", "r1"}));
  EXPECT_EQ(ekdxlsd(h, "R1", "first"), 0);
  EXPECT_EQ(description(h, "r1"), "first");
  EXPECT_EQ(ekdxld(h, "R1"), 0);  // the first one, with its package
  EXPECT_EQ(names(h), Strings{"r1"});
  EXPECT_EQ(description(h, "R1"), "");  // the second is now the one found
  char *text = nullptr;
  EXPECT_EQ(ekdxlpgd(h, "P1", &text), DADOZ_PACKAGE_NOT_FOUND);
  EXPECT_EQ(ekdxld(h, "R1"), 0);
  EXPECT_EQ(ekdxld(h, "R1"), DADOZ_RELEASE_NOT_FOUND);
  EXPECT_EQ(names(h), Strings{});
  ekdxlr(h);
}

TEST_F(ReleaseTest, UnforcedSavesWriteOnlyAfterInsertOrDeleteOfAnUnchangedFile) {
  const std::string file = write("u.ini", kTwoReleases);
  ekdx_release *h = load(file);
  const std::string before = read(file);
  // Field changes alone do not set the modified flag.
  EXPECT_EQ(ekdxlsd(h, "R1", "changed"), 0);
  EXPECT_EQ(ekdxlspn(h, "R1", "Z9"), 0);
  EXPECT_EQ(ekdxlpsd(h, "P1", "new"), 0);
  EXPECT_EQ(ekdxls(h, 0), 0);
  EXPECT_EQ(read(file), before);
  // Forced: written.
  EXPECT_EQ(ekdxls(h, 1), 0);
  EXPECT_NE(read(file).find(native_lines("Description=changed\n")), std::string::npos);
  EXPECT_NE(read(file).find(native_lines("PART_NUMBER=Z9\n")), std::string::npos);
  ekdxlr(h);

  // An insert sets the flag; the first unforced save writes, the second
  // finds the file changed since the load and writes nothing.
  h = load(file);
  EXPECT_EQ(ekdxli(h, "R3"), 0);
  EXPECT_EQ(ekdxls(h, 0), 0);
  EXPECT_NE(read(file).find(native_lines("RELEASE=R1,R2,R3\n")), std::string::npos);
  EXPECT_EQ(ekdxli(h, "R4"), 0);
  EXPECT_EQ(ekdxls(h, 0), 0);
  EXPECT_EQ(read(file).find("R4"), std::string::npos);
  ekdxlr(h);

  // Another program writes the file after the load: an unforced save keeps
  // its text, even within the same second and at the same size.
  h = load(file);
  EXPECT_EQ(ekdxld(h, "R3"), 0);
  std::string other = read(file);
  other[other.find("R3")] = 'X';
  write("u.ini", other);
  EXPECT_EQ(ekdxls(h, 0), 0);
  EXPECT_EQ(read(file), other);
  // A file that is gone is not made again, forced or not.
  std::filesystem::remove(file);
  EXPECT_EQ(ekdxls(h, 1), 0);
  EXPECT_EQ(ekdxls(h, 0), 0);
  EXPECT_FALSE(std::filesystem::exists(file));
  ekdxlr(h);
}

#ifndef _WIN32
// A file that cannot be opened because the process has no file handle left
// is still there: the save that did not write it fails, forced or not, and
// is not taken for the save of a file that is gone.
TEST_F(ReleaseTest, ASaveWithoutAFileHandleLeftFails) {
  const std::string file = write("h.ini", kTwoReleases);
  ekdx_release *h = load(file);
  ASSERT_EQ(ekdxli(h, "R3"), 0);
  struct rlimit was;
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &was), 0);
  struct rlimit few = was;
  few.rlim_cur = was.rlim_max < 64 ? was.rlim_max : 64;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &few), 0);
  std::vector<int> held;
  for (int fd; (fd = open("/dev/null", O_RDONLY)) >= 0;) held.push_back(fd);
  const std::int32_t forced = ekdxls(h, 1);
  const std::int32_t unforced = ekdxls(h, 0);
  for (int fd : held) close(fd);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &was), 0);
  EXPECT_EQ(forced, DADOZ_PRODUCT_SAVE_FAILED);
  EXPECT_EQ(unforced, DADOZ_PRODUCT_SAVE_FAILED);
  EXPECT_EQ(read(file), kTwoReleases);
  EXPECT_EQ(ekdxls(h, 0), 0);
  EXPECT_NE(read(file).find("RELEASE=R1,R2,R3\n"), std::string::npos);
  ekdxlr(h);
}
#endif

// A read of the file that fails gives no handle with message 2640, never
// a file taken for one of another format version or of no releases.
TEST_F(ReleaseTest, AFailedReadGivesNoHandle) {
  const std::string file = write("r.ini", kTwoReleases);
  for (std::uint64_t k = 1;; ++k) {
    SCOPED_TRACE(k);
    profile_cache_clear();
    file_testing::reset();
    file_testing::fail_at(FileOp::read, k);
    char *err = nullptr;
    ekdx_release *h = ekdxll(file.c_str(), &err);
    const bool failed = file_testing::count(FileOp::read) >= k;
    file_testing::reset();
    if (h == nullptr) {
      EXPECT_TRUE(failed);
      EXPECT_EQ(taken(err), message(DADOZ_MSG_FILE_STATUS));
      continue;
    }
    EXPECT_EQ(names(h), (Strings{"R1", "R2"}));
    ekdxlr(h);
    if (!failed) break;
  }
}

TEST_F(ReleaseTest, AFailedSaveLeavesTheOldFileWhole) {
  const std::string file = write("f.ini", kTwoReleases);
  ekdx_release *h = load(file);
  ekdxlsd(h, "R1", "changed");
  for (FileOp op : {FileOp::create, FileOp::write, FileOp::flush, FileOp::rename}) {
    SCOPED_TRACE(static_cast<int>(op));
    file_testing::reset();
    file_testing::fail_at(op, 1);
    EXPECT_EQ(ekdxls(h, 1), DADOZ_PRODUCT_SAVE_FAILED);
    EXPECT_EQ(read(file), kTwoReleases);
    EXPECT_EQ(files(), Strings{"f.ini"});  // no temporary left behind
  }
  file_testing::reset();
  EXPECT_EQ(ekdxls(h, 1), 0);
  EXPECT_NE(read(file).find("Description=changed"), std::string::npos);
  ekdxlr(h);
}

TEST_F(ReleaseTest, ValuesThatWouldNotReadBackAreRefusedBeforeTheFileIsTouched) {
  struct Case {
    const char *what;
    void (*change)(ekdx_release *);
  } cases[] = {
      {"line end in a description", [](ekdx_release *h) { ekdxlsd(h, "R1", "a\nRELEASE=X"); }},
      {"carriage return", [](ekdx_release *h) { ekdxlpsd(h, "P1", "a\rb"); }},
      {"blank at the end", [](ekdx_release *h) { ekdxlsv(h, "R1", "1.1 "); }},
      {"blank at the start", [](ekdx_release *h) { ekdxlpsl(h, "P2", " long"); }},
      {"quoted", [](ekdx_release *h) { ekdxlpsm(h, "P2", "\"cd\""); }},
      {"release name with a comma", [](ekdx_release *h) { ekdxli(h, "a,b"); }},
      {"empty release name", [](ekdx_release *h) { ekdxli(h, ""); }},
      {"release named like the general section", [](ekdx_release *h) { ekdxli(h, " general"); }},
      {"release named like a package", [](ekdx_release *h) { ekdxli(h, "p1"); }},
      {"package with a comma",
       [](ekdx_release *h) {
         const char *list[] = {"x,y"};
         ekdxlsp(h, "R2", list, 1);
       }},
      {"empty package name",
       [](ekdx_release *h) {
         const char *list[] = {""};
         ekdxlsp(h, "R2", list, 1);
       }},
      // Sections the reader would not find under the name.
      {"release named with blanks only",
       [](ekdx_release *h) {
         ekdxli(h, " ");
         ekdxli(h, "R3");
       }},
      {"release named as another but for blanks", [](ekdx_release *h) { ekdxli(h, " r1"); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = write("w.ini", kTwoReleases);
    ekdx_release *h = load(file);
    c.change(h);
    EXPECT_EQ(ekdxls(h, 1), DADOZ_UNWRITABLE_VALUE);
    EXPECT_EQ(read(file), kTwoReleases);
    ekdxlr(h);
  }
  // A package named with blanks only, as a file lists it.
  for (const char *packages : {"P1, ,P2"}) {
    SCOPED_TRACE(packages);
    std::string text = kTwoReleases;
    text.replace(text.find("P1,P2"), 5, packages);
    const std::string file = write("w.ini", text);
    ekdx_release *h = load(file);
    EXPECT_EQ(ekdxls(h, 1), DADOZ_UNWRITABLE_VALUE);
    EXPECT_EQ(read(file), text);
    ekdxlr(h);
  }
  // Blanks and quotes inside a value are fine.
  const std::string file = write("w.ini", kTwoReleases);
  ekdx_release *h = load(file);
  ekdxlsd(h, "R1", "a \"quoted\" word");
  EXPECT_EQ(ekdxls(h, 1), 0);
  ekdxlr(h);
  h = load(file);
  EXPECT_EQ(description(h, "R1"), "a \"quoted\" word");
  ekdxlr(h);
}

TEST_F(ReleaseTest, TheMediumSurvivesASave) {
  std::string text = kTwoReleases;
  text.insert(text.find("LONG_NAME=Base package\n") + 23, "MEDIA=CD1\n");
  const std::string file = write("m.ini", text);
  ekdx_release *h = load(file);
  char *medium = nullptr;
  EXPECT_EQ(ekdxlpgm(h, "P1", &medium), 0);
  EXPECT_EQ(taken(medium), "CD1");
  EXPECT_EQ(ekdxlpsm(h, "P2", "CD2"), 0);
  EXPECT_EQ(ekdxls(h, 1), 0);
  ekdxlr(h);
  const std::string written = read(file);
  EXPECT_NE(written.find(native_lines("LONG_NAME=Base package\nMEDIA=CD1\n")), std::string::npos)
      << written;
  EXPECT_NE(written.find(native_lines("LONG_NAME=Tool package\nMEDIA=CD2\n")), std::string::npos)
      << written;
  h = load(file);
  EXPECT_EQ(ekdxlpgm(h, "p2", &medium), 0);
  EXPECT_EQ(taken(medium), "CD2");
  ekdxlr(h);
}

TEST_F(ReleaseTest, NullHandleAndNamesNotFoundGiveTheirCodes) {
  const std::string file = write("n.ini", kTwoReleases);
  ekdx_release *h = load(file);
  char *text = nullptr;
  char **array = nullptr;
  std::uint16_t count = 0;
  const char *list[] = {"P1"};
  // A null handle leaves the caller's out arguments as they were.
  char kept_text[] = "kept";
  char *kept_array[] = {kept_text};
  using Get = std::int32_t (*)(ekdx_release *, const char *, char **);
  using Set = std::int32_t (*)(ekdx_release *, const char *, const char *);
  const Get release_gets[] = {ekdxlgd, ekdxlgv, ekdxlgpn};
  const Set release_sets[] = {ekdxlsd, ekdxlsv, ekdxlspn};
  const Get package_gets[] = {ekdxlpgd, ekdxlpgv, ekdxlpgo, ekdxlpgov, ekdxlpgm, ekdxlpgl};
  const Set package_sets[] = {ekdxlpsd, ekdxlpsv, ekdxlpso, ekdxlpsov, ekdxlpsm, ekdxlpsl};
  for (Get get : release_gets) {
    text = kept_text;
    EXPECT_EQ(get(nullptr, "R1", &text), DADOZ_RELEASE_NULL_HANDLE);
    EXPECT_EQ(text, kept_text);
    EXPECT_EQ(get(h, "R9", &text), DADOZ_RELEASE_NOT_FOUND);
    EXPECT_EQ(text, nullptr);
  }
  for (Set set : release_sets) {
    EXPECT_EQ(set(nullptr, "R1", "x"), DADOZ_RELEASE_NULL_HANDLE);
    EXPECT_EQ(set(h, "R9", "x"), DADOZ_RELEASE_NOT_FOUND);
  }
  for (Get get : package_gets) {
    text = kept_text;
    EXPECT_EQ(get(nullptr, "P1", &text), DADOZ_RELEASE_NULL_HANDLE);
    EXPECT_EQ(text, kept_text);
    EXPECT_EQ(get(h, "Base", &text), DADOZ_PACKAGE_NOT_FOUND);  // by section name only
    EXPECT_EQ(text, nullptr);
  }
  for (Set set : package_sets) {
    EXPECT_EQ(set(nullptr, "P1", "x"), DADOZ_RELEASE_NULL_HANDLE);
    EXPECT_EQ(set(h, "P9", "x"), DADOZ_PACKAGE_NOT_FOUND);
  }
  array = kept_array;
  count = 7;
  EXPECT_EQ(ekdxlgl(nullptr, &array, &count), DADOZ_RELEASE_NULL_HANDLE);
  EXPECT_EQ(ekdxlgp(nullptr, "R1", &array, &count), DADOZ_RELEASE_NULL_HANDLE);
  EXPECT_EQ(array, kept_array);
  EXPECT_EQ(count, 7);
  EXPECT_EQ(ekdxli(nullptr, "R"), DADOZ_RELEASE_NULL_HANDLE);
  EXPECT_EQ(ekdxld(nullptr, "R1"), DADOZ_RELEASE_NULL_HANDLE);
  EXPECT_EQ(ekdxld(h, "R9"), DADOZ_RELEASE_NOT_FOUND);
  EXPECT_EQ(ekdxlgp(h, "R9", &array, &count), DADOZ_RELEASE_NOT_FOUND);
  EXPECT_EQ(ekdxlsp(nullptr, "R1", list, 1), DADOZ_RELEASE_NULL_HANDLE);
  EXPECT_EQ(ekdxlsp(h, "R9", list, 1), DADOZ_PACKAGE_RELEASE_NOT_FOUND);
  EXPECT_EQ(ekdxls(nullptr, 1), DADOZ_RELEASE_NULL_HANDLE);
  EXPECT_EQ(ekdxlr(nullptr), DADOZ_RELEASE_NULL_HANDLE);
  // Nothing not-found changed anything.
  EXPECT_EQ(ekdxls(h, 0), 0);
  EXPECT_EQ(read(file), kTwoReleases);
  ekdxlr(h);
}

// Many releases with long descriptions and long lists: nothing is cut.
TEST_F(ReleaseTest, AFileOfFiveThousandLongReleasesLoadsAndSavesWithoutLosingAByte) {
  constexpr int kReleases = 5000;
  std::string text = "[General]\nFORMAT_VERSION=1.0.0.0.0\nRELEASE=";
  for (int i = 0; i < kReleases; ++i) text += (i ? ",R" : "R") + std::to_string(i);
  std::string packages;
  for (int i = 0; i < kReleases; ++i) {
    std::string description(5000, static_cast<char>('a' + i % 26));
    description += std::to_string(i);
    text += "\n\n[R" + std::to_string(i) + "]\nDescription=" + description +
            "\nVersion=" + std::to_string(i) + "\nPART_NUMBER=N" + std::to_string(i) +
            "\nPackages=P" + std::to_string(i % 100) + ",Q" + std::to_string(i) + "\n";
  }
  for (int i = 0; i < kReleases; ++i) {
    // Packages in first-registration order: P0 Q0 P1 Q1 ... P99 Q99 Q100 ...
    auto package = [](const std::string &section) {
      return "\n[" + section + "]\nNAME=" + section +
             "\nVERSION=1\nDESCRIPTION=" + std::string(2000, 'd') +
             "\nPART_NUMBER=X\nOS=nt\nOS_VERSION=4.0\nLONG_NAME=L\n";
    };
    if (i < 100) packages += package("P" + std::to_string(i));
    packages += package("Q" + std::to_string(i));
  }
  text += packages;
  const std::string file = write("big.ini", text);
  ekdx_release *h = load(file);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(names(h).size(), static_cast<std::size_t>(kReleases));
  EXPECT_EQ(description(h, "R4999").size(), 5004u);
  EXPECT_EQ(ekdxls(h, 1), 0);
  EXPECT_TRUE(read(file) == native_lines(text));
  ekdxlr(h);
}

// Out of memory at every step of a load: the load gives null (with the
// message for memory) or a handle; a handle whose package reading was cut
// short refuses to save, any other saves the file unchanged.
TEST_F(ReleaseTest, RunningOutOfMemoryNeverSavesAPartlyReadFile) {
  const std::string file = write("o.ini", kTwoReleases);
  bool refused = false;
  for (std::uint64_t n = 1; n < 10000; ++n) {
    alloc_testing::fail_at(n);
    char *err = nullptr;
    ekdx_release *h = ekdxll(file.c_str(), &err);
    const bool failed = alloc_testing::failed();
    alloc_testing::fail_at(0);
    if (h == nullptr) {
      EXPECT_TRUE(failed);
      // The file was just written, so its fingerprint hashes it: memory
      // that runs out there is no reason to call the file's status unread.
      EXPECT_NE(take(err), message_text(DADOZ_MSG_FILE_STATUS)) << "allocation " << n;
      continue;
    }
    const std::int32_t code = ekdxls(h, 1);
    if (code == DADOZ_PARTIAL_LOAD) {
      refused = true;
      EXPECT_EQ(read(file), kTwoReleases);
    } else {
      EXPECT_EQ(code, 0);
      EXPECT_EQ(read(file), native_lines(kTwoReleases));
      write("o.ini", kTwoReleases);
    }
    ekdxlr(h);
    if (!failed) break;
  }
  EXPECT_TRUE(refused);
}

TEST_F(ReleaseTest, ASaveThatWritesNothingAsksForNoMemory) {
  const std::string file = write("o.ini", kTwoReleases);
  ekdx_release *h = load(file);
  expect_saves_of_nothing_need_no_memory(file,
                                         [h](std::int32_t force) { return ekdxls(h, force); });
  ekdxlr(h);
}

TEST_F(ReleaseTest, RunningOutOfMemoryInASetterChangesNothing) {
  const std::string file = write("o.ini", kTwoReleases);
  ekdx_release *h = load(file);
  const std::string long_text(100, 'x');
  const char *list[] = {"N1", "N2", "P1", "N3"};
  for (std::uint64_t n = 1; n < 100; ++n) {
    alloc_testing::fail_at(n);
    const std::int32_t sd = ekdxlsd(h, "R1", long_text.c_str());
    alloc_testing::fail_at(n);
    const std::int32_t sp = ekdxlsp(h, "R2", list, 4);
    alloc_testing::fail_at(n);
    const std::int32_t li = ekdxli(h, "A name long enough not to fit in a short string");
    alloc_testing::fail_at(0);
    EXPECT_TRUE(sd == 0 || sd == DADOZ_NOMEM);
    EXPECT_TRUE(li == 0 || li == DADOZ_RELEASE_NAME_NOMEM || li == DADOZ_RELEASE_NOMEM);
    if (sd != 0) {
      EXPECT_EQ(description(h, "R1"), "First release");
    }
    if (sp != 0) {
      EXPECT_EQ(sp, DADOZ_NOMEM);
      EXPECT_EQ(packages(h, "R2"), Strings{"Tools"});
      char *text = nullptr;
      EXPECT_EQ(ekdxlpgd(h, "N1", &text), DADOZ_PACKAGE_NOT_FOUND);  // nothing left registered
    }
    if (li != 0) {
      EXPECT_EQ(names(h).size(), 2u);
    }
    if (sd == 0 && sp == 0 && li == 0) break;
    ekdxlr(h);
    h = load(file);
  }
  EXPECT_EQ(packages(h, "R2"), (Strings{"N1", "N2", "Base", "N3"}));
  ekdxlr(h);
}

}  // namespace
}  // namespace dadoz::testing
