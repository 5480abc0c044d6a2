// The overlay functions, through dadoz.h.
#include <gtest/gtest.h>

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

// Two overlays exactly as a save writes them: no line end at the end.
const char kTwoOverlays[] =
    "[Overlays]\n"
    "Names=Base,Extra\n"
    "\n"
    "[Base]\n"
    "Description=Base overlay\n"
    "Products=P1,P2\n"
    "\n"
    "[Extra]\n"
    "Description=Extra overlay\n"
    "Products=P3";

using Strings = std::vector<std::string>;

class OverlayTest : public ListsTest {
 protected:
  ekdx_overlay *load(const std::string &file) {
    char *err = nullptr;
    ekdx_overlay *handle = ekdxol(file.c_str(), &err);
    EXPECT_NE(handle, nullptr);
    EXPECT_EQ(err, nullptr);
    ekdxfm(err);
    return handle;
  }
  Strings names(ekdx_overlay *h) {
    char **array = nullptr;
    std::uint16_t count = 99;
    EXPECT_EQ(ekdxogl(h, &array, &count), 0);
    return taken(array, count);
  }
  Strings products(ekdx_overlay *h, const char *overlay) {
    char **array = nullptr;
    std::uint16_t count = 99;
    EXPECT_EQ(ekdxogm(h, overlay, &array, &count), 0);
    return taken(array, count);
  }
  std::string description(ekdx_overlay *h, const char *overlay) {
    char *text = nullptr;
    EXPECT_EQ(ekdxogd(h, overlay, &text), 0);
    return taken(text);
  }
};

TEST_F(OverlayTest, ReadsAndWritesTheFileByteForByte) {
  const std::string file = write("ov.ini", kTwoOverlays);
  ekdx_overlay *h = load(file);
  EXPECT_EQ(names(h), (Strings{"Base", "Extra"}));
  EXPECT_EQ(description(h, "extra"), "Extra overlay");
  EXPECT_EQ(products(h, "BASE"), (Strings{"P1", "P2"}));
  EXPECT_EQ(ekdxos(h, 1), 0);
  EXPECT_EQ(read(file), native_lines(kTwoOverlays));
  ekdxor(h);

  // Another layout of the same overlays saves as the same text.
  write("ov.ini",
        "[extra]\nproducts = P3\ndescription=Extra overlay\n"
        "[OVERLAYS]\nnames=Base,Extra\n[Base]\nDescription=Base overlay\nProducts=P1,P2\n");
  h = load(file);
  EXPECT_EQ(ekdxos(h, 1), 0);
  EXPECT_EQ(read(file), native_lines(kTwoOverlays));
  EXPECT_EQ(files(), Strings{"ov.ini"});
  ekdxor(h);
}

TEST_F(OverlayTest, AFileWithoutOverlaysSavesAsOneLine) {
  for (const char *text : {"[Overlays]\nNames=\n", "", "[Other]\nx=1\n"}) {
    SCOPED_TRACE(text);
    const std::string file = write("e.ini", text);
    ekdx_overlay *h = load(file);
    EXPECT_EQ(names(h), Strings{});
    EXPECT_EQ(ekdxos(h, 1), 0);
    EXPECT_EQ(read(file), native_lines("[Overlays]\nNames="));
    ekdxor(h);
  }
}

TEST_F(OverlayTest, ProductListsKeepBlanksAndDropEmptyItems) {
  const std::string file = write("c.ini",
                                 "[Overlays]\nNames=A,B\n[A]\nProducts=a,,b\n"
                                 "[B]\nProducts=a, b\n");
  ekdx_overlay *h = load(file);
  EXPECT_EQ(products(h, "A"), (Strings{"a", "b"}));
  EXPECT_EQ(products(h, "B"), (Strings{"a", " b"}));
  EXPECT_EQ(ekdxos(h, 1), 0);
  EXPECT_EQ(read(file), native_lines("[Overlays]\nNames=A,B\n\n[A]\nDescription=\nProducts=a,b"
                                     "\n\n[B]\nDescription=\nProducts=a, b"));
  ekdxor(h);
}

// The first section of a name is the one read, also when a later section
// of that name follows the one read before it; sections with many keys are
// read like short ones.
TEST_F(OverlayTest, TheFirstSectionOfANameIsRead) {
  std::string many = "[C]\n";
  for (int i = 0; i < 40; ++i) many += "Key" + std::to_string(i) + "=" + std::to_string(i) + "\n";
  const std::string file = write("s.ini",
                                 "[Overlays]\nNames=B,A,C\n[A]\nDescription=first A\n"
                                 "[B]\nDescription=b\n[a]\nDescription=second A\n" +
                                     many + "description=lower\nDescription=upper\nproducts=p\n");
  ekdx_overlay *h = load(file);
  EXPECT_EQ(description(h, "B"), "b");
  EXPECT_EQ(description(h, "A"), "first A");
  EXPECT_EQ(description(h, "C"), "lower");
  EXPECT_EQ(products(h, "C"), (Strings{"p"}));
  ekdxor(h);
}

TEST_F(OverlayTest, InsertDeleteAndTwoOverlaysOfOneName) {
  const std::string file = write("d.ini", kTwoOverlays);
  ekdx_overlay *h = load(file);
  EXPECT_EQ(ekdxoi(h, "base"), 0);  // a second overlay of that name
  EXPECT_EQ(names(h), (Strings{"Base", "Extra", "base"}));
  EXPECT_EQ(description(h, "BASE"), "Base overlay");  // the first is found
  EXPECT_EQ(ekdxod(h, "base"), 0);                    // and removed first
  EXPECT_EQ(names(h), (Strings{"Extra", "base"}));
  EXPECT_EQ(description(h, "Base"), "");
  EXPECT_EQ(products(h, "Base"), Strings{});
  // An inserted overlay takes products like any other.
  const char *list[] = {"X", "Y"};
  EXPECT_EQ(ekdxosm(h, "base", list, 2, nullptr), 0);
  EXPECT_EQ(ekdxos(h, 0), 0);
  EXPECT_EQ(read(file),
            native_lines("[Overlays]\nNames=Extra,base\n\n[Extra]\nDescription=Extra overlay\n"
                         "Products=P3\n\n[base]\nDescription=\nProducts=X,Y"));
  EXPECT_EQ(ekdxod(h, "base"), 0);
  EXPECT_EQ(ekdxod(h, "base"), DADOZ_OVERLAY_NOT_FOUND);
  ekdxor(h);
}

TEST_F(OverlayTest, SaveRules) {
  const std::string file = write("s.ini", kTwoOverlays);
  ekdx_overlay *h = load(file);
  // A description change alone is written only when forced.
  EXPECT_EQ(ekdxosd(h, "Base", "new"), 0);
  EXPECT_EQ(ekdxos(h, 0), 0);
  EXPECT_EQ(read(file), kTwoOverlays);
  EXPECT_EQ(ekdxos(h, 1), 0);
  EXPECT_NE(read(file).find(native_lines("Description=new\n")), std::string::npos);
  ekdxor(h);
  // A product replacement sets the flag; a second unforced save finds the
  // file written since the load and leaves it.
  h = load(file);
  char *err = reinterpret_cast<char *>(1);
  const char *list[] = {"Q"};
  EXPECT_EQ(ekdxosm(h, "Extra", list, 1, &err), 0);
  EXPECT_EQ(err, nullptr);
  EXPECT_EQ(ekdxos(h, 0), 0);
  EXPECT_NE(read(file).find("Products=Q"), std::string::npos);
  EXPECT_EQ(ekdxosm(h, "Extra", list, 0, nullptr), 0);
  EXPECT_EQ(products(h, "Extra"), Strings{});
  EXPECT_EQ(ekdxos(h, 0), 0);
  EXPECT_NE(read(file).find("Products=Q"), std::string::npos);
  // Crash-safe: a failed rename leaves the old file.
  const std::string before = read(file);
  file_testing::fail_at(FileOp::rename, 1);
  EXPECT_EQ(ekdxos(h, 1), DADOZ_PRODUCT_SAVE_FAILED);
  EXPECT_EQ(read(file), before);
  EXPECT_EQ(files(), Strings{"s.ini"});
  file_testing::reset();
  // A value with a line end would not read back: refused, file untouched.
  ekdxosd(h, "Base", "two\nlines");
  EXPECT_EQ(ekdxos(h, 1), DADOZ_UNWRITABLE_VALUE);
  EXPECT_EQ(read(file), before);
  // Nor would an overlay named like the list's own section, one named with
  // blanks only, or one named as another but for blanks around it.
  ekdxosd(h, "Base", "one line");
  for (const char *name : {"overlays", " ", " base"}) {
    SCOPED_TRACE(name);
    ekdxoi(h, name);
    EXPECT_EQ(ekdxos(h, 1), DADOZ_UNWRITABLE_VALUE);
    EXPECT_EQ(read(file), before);
    ekdxod(h, name);
  }
  EXPECT_EQ(ekdxos(h, 1), 0);
  // A file that is gone is not made again.
  std::filesystem::remove(file);
  EXPECT_EQ(ekdxos(h, 1), 0);
  EXPECT_FALSE(std::filesystem::exists(file));
  ekdxor(h);
}

TEST_F(OverlayTest, NullHandleMissingFileAndUnknownNames) {
  char *err = nullptr;
  EXPECT_EQ(ekdxol(path("absent.ini").c_str(), &err), nullptr);
  EXPECT_EQ(taken(err), message(DADOZ_MSG_FILE_STATUS));

  char *text = nullptr;
  char **array = nullptr;
  std::uint16_t count = 0;
  const char *list[] = {"X"};
  // A null handle leaves the caller's out arguments as they were.
  char kept_text[] = "kept";
  char *kept_array[] = {kept_text};
  text = kept_text;
  array = kept_array;
  count = 7;
  EXPECT_EQ(ekdxogl(nullptr, &array, &count), DADOZ_OVERLAY_NULL_HANDLE);
  EXPECT_EQ(ekdxoi(nullptr, "A"), DADOZ_OVERLAY_NULL_HANDLE);
  EXPECT_EQ(ekdxod(nullptr, "A"), DADOZ_OVERLAY_NULL_HANDLE);
  EXPECT_EQ(ekdxogd(nullptr, "A", &text), DADOZ_OVERLAY_NULL_HANDLE);
  EXPECT_EQ(ekdxosd(nullptr, "A", "x"), DADOZ_OVERLAY_NULL_HANDLE);
  EXPECT_EQ(ekdxogm(nullptr, "A", &array, &count), DADOZ_OVERLAY_NULL_HANDLE);
  EXPECT_EQ(text, kept_text);
  EXPECT_EQ(array, kept_array);
  EXPECT_EQ(count, 7);
  EXPECT_EQ(ekdxosm(nullptr, "A", list, 1, &err), DADOZ_OVERLAY_NULL_HANDLE);
  EXPECT_EQ(ekdxos(nullptr, 1), DADOZ_OVERLAY_NULL_HANDLE);
  EXPECT_EQ(ekdxor(nullptr), DADOZ_OVERLAY_NULL_HANDLE);

  const std::string file = write("n.ini", kTwoOverlays);
  ekdx_overlay *h = load(file);
  EXPECT_EQ(ekdxod(h, "Nope"), DADOZ_OVERLAY_NOT_FOUND);
  EXPECT_EQ(ekdxogd(h, "Nope", &text), DADOZ_OVERLAY_NOT_FOUND);
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(ekdxosd(h, "Nope", "x"), DADOZ_OVERLAY_NOT_FOUND);
  EXPECT_EQ(ekdxogm(h, "Nope", &array, &count), DADOZ_OVERLAY_NOT_FOUND);
  EXPECT_EQ(ekdxosm(h, "Nope", list, 1, &err), DADOZ_OVERLAY_NOT_FOUND);
  EXPECT_EQ(ekdxos(h, 0), 0);  // nothing changed, nothing written
  EXPECT_EQ(read(file), kTwoOverlays);
  ekdxor(h);
}

// A read of the file that fails, at whichever read it comes, gives no
// handle (message 2640): never a handle of an empty file, whose next save
// would write the file over with nothing of what it held.
TEST_F(OverlayTest, AFailedReadGivesNoHandleAndLosesNothing) {
  const std::string file = write("r.ini", kTwoOverlays);
  for (std::uint64_t k = 1;; ++k) {
    SCOPED_TRACE(k);
    profile_cache_clear();
    file_testing::reset();
    file_testing::fail_at(FileOp::read, k);
    char *err = nullptr;
    ekdx_overlay *h = ekdxol(file.c_str(), &err);
    const bool failed = file_testing::count(FileOp::read) >= k;
    file_testing::reset();
    if (h == nullptr) {
      EXPECT_TRUE(failed);
      EXPECT_EQ(taken(err), message(DADOZ_MSG_FILE_STATUS));
      continue;
    }
    EXPECT_EQ(err, nullptr);
    EXPECT_EQ(names(h), (Strings{"Base", "Extra"}));
    ekdxor(h);
    if (!failed) break;
  }
  EXPECT_EQ(read(file), kTwoOverlays);
}

TEST_F(OverlayTest, LongValuesAndManyOverlaysAreNotCut) {
  std::string text = "[Overlays]\nNames=";
  std::string body;
  for (int i = 0; i < 3000; ++i) {
    const std::string name = "Overlay" + std::to_string(i);
    text += (i ? "," : "") + name;
    body += "\n\n[" + name + "]\nDescription=" + std::string(3000, 'd') + "\nProducts=";
    for (int p = 0; p < 300; ++p) body += (p ? ",P" : "P") + std::to_string(p);
  }
  text += body;
  const std::string file = write("big.ini", text);
  ekdx_overlay *h = load(file);
  EXPECT_EQ(names(h).size(), 3000u);
  EXPECT_EQ(products(h, "Overlay2999").size(), 300u);
  EXPECT_EQ(ekdxos(h, 1), 0);
  EXPECT_TRUE(read(file) == native_lines(text));
  ekdxor(h);
}

TEST_F(OverlayTest, ASaveThatWritesNothingAsksForNoMemory) {
  const std::string file = write("o.ini", kTwoOverlays);
  ekdx_overlay *h = load(file);
  expect_saves_of_nothing_need_no_memory(file,
                                         [h](std::int32_t force) { return ekdxos(h, force); });
  ekdxor(h);
}

TEST_F(OverlayTest, RunningOutOfMemoryFailsCleanly) {
  const std::string file = write("o.ini", kTwoOverlays);
  for (std::uint64_t n = 1; n < 1000; ++n) {
    alloc_testing::fail_at(n);
    char *err = nullptr;
    ekdx_overlay *h = ekdxol(file.c_str(), &err);
    const bool failed = alloc_testing::failed();
    alloc_testing::fail_at(0);
    if (h == nullptr) {
      EXPECT_TRUE(failed);
      // The file was just written, so its fingerprint hashes it: memory
      // that runs out there is no reason to call the file's status unread.
      EXPECT_NE(take(err), message_text(DADOZ_MSG_FILE_STATUS)) << "allocation " << n;
      continue;
    }
    EXPECT_EQ(names(h), (Strings{"Base", "Extra"}));
    const std::string long_product(64, 'p');
    const char *list[] = {long_product.c_str(), long_product.c_str()};
    alloc_testing::fail_at(n);
    const std::int32_t code = ekdxosm(h, "Base", list, 2, &err);
    alloc_testing::fail_at(0);
    if (code != 0) {
      EXPECT_EQ(code, DADOZ_NOMEM);
      EXPECT_EQ(taken(err), message(DADOZ_MSG_NOMEM));
      EXPECT_EQ(products(h, "Base"), (Strings{"P1", "P2"}));
    }
    ekdxor(h);
    if (!failed) break;
  }
}

}  // namespace
}  // namespace dadoz::testing
