// The lifecycle through the exported functions: set-up counting, the search
// for the message file, error texts, and set-ups that fail part way.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "dadoz.h"
#include "frame/library.h"
#include "frame/message_context.h"
#include "messages/message_file_format.h"
#include "messages/message_search.h"
#include "messages_fixtures.h"
#include "runtime/alloc.h"
#include "runtime/cell.h"

namespace dadoz {
namespace {

namespace fs = std::filesystem;
using testing::compile_source;
using testing::write_bytes;

std::vector<unsigned char> shipped_image() {
  return compile_source(testing::read_text(DADOZ_SOURCE_DIR "/data/messages/ekn_us.msg"));
}

// Each test starts with the library not set up, in an empty working
// directory, with no search variable set and the built-in directories off.
class Lifecycle : public ::testing::Test {
 protected:
  Lifecycle() : work_(dir.path() / "work"), cwd_(make(work_)) {
    message_search_testing::use_builtin_directories(false);
    environment.env.set("ZANTOR_HOME", (dir.path() / "home").string());
  }
  ~Lifecycle() override {
    while (library_setup_count() != 0) ekdxds();
    message_search_testing::use_builtin_directories(true);
    alloc_testing::fail_at(0);
  }
  static const fs::path &make(const fs::path &p) {
    fs::create_directories(p);
    return p;
  }
  std::string opened() const {
    const char *name = message_context_file_name(library_messages());
    return name != nullptr ? name : "";
  }

  testing::MessageEnvironment environment;
  testing::TempDir dir;
  fs::path work_;
  testing::WorkingDirectory cwd_;
};

TEST_F(Lifecycle, SetUpIsCounted) {
  write_bytes(work_ / "eknUS.MSB", shipped_image());
  EXPECT_EQ(ekdxds(), DADOZ_OK);  // nothing to shut down
  EXPECT_EQ(library_setup_count(), 0);

  EXPECT_EQ(ekdxin(), DADOZ_OK);
  EXPECT_EQ(ekdxin(), DADOZ_OK);
  EXPECT_EQ(library_setup_count(), 2);
  EXPECT_EQ(ekdxds(), DADOZ_OK);
  EXPECT_EQ(library_setup_count(), 1);
  EXPECT_NE(library_messages(), nullptr);
  EXPECT_EQ(ekdxds(), DADOZ_OK);
  EXPECT_EQ(library_setup_count(), 0);
  EXPECT_EQ(library_messages(), nullptr);
  EXPECT_EQ(library_context(), nullptr);

  EXPECT_EQ(ekdxin(), DADOZ_OK);  // fresh contexts
  EXPECT_NE(library_context(), nullptr);
  EXPECT_NE(library_messages(), nullptr);
  // The arena chunks kept for later loads go at the last shut-down.
  CellArena arena;
  {
    CellArenaScope scope(&arena);
    ASSERT_NE(cell_alloc(library_context(), 8, "test"), nullptr);
  }
  cell_arena_release(&arena);
  EXPECT_NE(cell_spare_chunks(), 0u);
  EXPECT_EQ(ekdxds(), DADOZ_OK);
  EXPECT_EQ(cell_spare_chunks(), 0u);
}

TEST_F(Lifecycle, ErrorTextsComeFromTheMessageFile) {
  write_bytes(work_ / "eknUS.MSB", shipped_image());
  ASSERT_EQ(ekdxin(), DADOZ_OK);
  char *err = nullptr;
  EXPECT_EQ(error_text_fetch(library_messages(), DADOZ_MSG_PRODUCT_NOT_FOUND, &err), DADOZ_OK);
  ASSERT_NE(err, nullptr);
  EXPECT_STREQ(err, "The named product was not found.");
  ekdxfm(err);

  err = nullptr;
  EXPECT_EQ(error_text_fetch(library_messages(), 2646, &err), DADOZ_MESSAGE_FILE);
  ASSERT_NE(err, nullptr);
  EXPECT_STREQ(err, "Message 2646 not found;  product=VEZIDIZ; facility=ekn\n");
  ekdxfm(err);

  // Every message number of the header has a text of its own.
  for (int n : {2630, 2632, 2633, 2634, 2635, 2636, 2637, 2638, 2639, 2640, 2641, 2642,
                2643, 2644, 2645, 2649, 2650, 2651, 2660, 2661, 2662, 2663, 2664, 2665,
                2666, 2669, 2670, 2671, 2672, 2673, 2674, 2675, 2678, 2679}) {
    err = nullptr;
    EXPECT_EQ(error_text_fetch(library_messages(), n, &err), DADOZ_OK) << n;
    ASSERT_NE(err, nullptr);
    EXPECT_LE(std::strlen(err), 121u);
    EXPECT_EQ(std::string(err).find("not found;"), std::string::npos) << err;
    ekdxfm(err);
  }

  // No memory for the copy: no text, the result still tells.
  alloc_testing::fail_at(1);
  err = reinterpret_cast<char *>(1);
  EXPECT_EQ(error_text_fetch(library_messages(), DADOZ_MSG_PRODUCT_NOT_FOUND, &err), DADOZ_OK);
  EXPECT_EQ(err, nullptr);
  alloc_testing::fail_at(0);

  set_error_text(DADOZ_MSG_GROUP_NOT_FOUND, nullptr);  // a null variable is left alone
  err = nullptr;
  set_error_text(DADOZ_MSG_GROUP_NOT_FOUND, &err);
  EXPECT_STREQ(err, "The named group was not found in the map.");
  ekdxfm(err);
}

TEST_F(Lifecycle, NoMessageFileAnywhere) {
  EXPECT_EQ(ekdxin(), DADOZ_MESSAGE_FILE);
  EXPECT_EQ(library_setup_count(), 0);
  EXPECT_EQ(library_context(), nullptr);
  EXPECT_EQ(library_messages(), nullptr);
  char *err = reinterpret_cast<char *>(1);
  EXPECT_EQ(error_text_fetch(library_messages(), DADOZ_MSG_PRODUCT_NOT_FOUND, &err), DADOZ_IO);
  EXPECT_EQ(err, nullptr);
  err = reinterpret_cast<char *>(1);
  set_error_text(DADOZ_MSG_PRODUCT_NOT_FOUND, &err);
  EXPECT_EQ(err, nullptr);

  // A later set-up starts again and finds the file once it is there.
  write_bytes(work_ / "eknUS.MSB", shipped_image());
  EXPECT_EQ(ekdxin(), DADOZ_OK);
  EXPECT_EQ(library_setup_count(), 1);
}

TEST_F(Lifecycle, SearchOrder) {
  const auto image = [](const char *text) { return compile_source(std::string("1 ") + text); };
  const auto text_of_1 = [] {
    char *err = nullptr;
    error_text_fetch(library_messages(), 1, &err);
    std::string text = err != nullptr ? err : "";
    ekdxfm(err);
    return text;
  };
  struct Place {
    fs::path file;
    const char *text;
  };
  // Most preferred first: ".", "..\dbs", then the standard search
  // (ZANTOR_HOME + "DBS\"). A file with a bad marker is passed over.
  const Place places[] = {{work_ / "eknUS.MSB", "here"},
                          {dir.path() / "dbs" / "eknUS.MSB", "dbs"},
                          {dir.path() / "home" / "DBS" / "eknUS.MSB", "home"}};
  for (const Place &place : places) write_bytes(place.file, image(place.text));
  for (const Place &place : places) {
    SCOPED_TRACE(place.text);
    ASSERT_EQ(ekdxin(), DADOZ_OK);
    EXPECT_EQ(text_of_1(), place.text);
    ekdxds();
    std::vector<unsigned char> bad = image("bad");
    msb::put32(bad.data() + msb::kFormatMarkerOffset, 3);
    write_bytes(place.file, bad);
  }
  EXPECT_EQ(ekdxin(), DADOZ_MESSAGE_FILE);

  // The standard search by product: the variable named like the product.
  write_bytes(dir.path() / "product" / "eknUS.MSB", image("product"));
  environment.env.set("VEZIDIZ", (dir.path() / "product").string());
  ASSERT_EQ(ekdxin(), DADOZ_OK);
  EXPECT_EQ(text_of_1(), "product");
}

TEST_F(Lifecycle, LanguageFromNlsLang) {
  write_bytes(work_ / "eknUS.MSB", compile_source("1 american\n"));
  write_bytes(work_ / "eknD.MSB", compile_source("1 deutsch\n"));
  environment.env.set("NLS_LANG", std::string("german_germany.we8iso8859p1"));
  ASSERT_EQ(ekdxin(), DADOZ_OK);
  EXPECT_TRUE(opened().ends_with("eknD.MSB")) << opened();
  ekdxds();
  environment.env.set("NLS_LANG", std::string("DANISH"));  // no eknDK.MSB: the default's file
  ASSERT_EQ(ekdxin(), DADOZ_OK);
  EXPECT_TRUE(opened().ends_with("eknUS.MSB")) << opened();
}

#ifndef _WIN32
// What a set-up read from the registry file does not outlive the last
// shut-down, nor a set-up that failed: the file rewritten in place, its
// size, time and identity as before (so that a kept parse would still pass
// for current), is read afresh by the next set-up.
TEST_F(Lifecycle, ShutDownForgetsTheRegistryFile) {
  environment.env.set("DADOZ_PROFILE", (dir.path() / "none.ini").string());
  const fs::path registry = dir.path() / "sys.reg";
  const auto an_hour_ago = fs::file_time_type::clock::now() - std::chrono::hours(1);
  auto language = [&](const char *name) {
    std::ofstream(registry, std::ios::binary | std::ios::trunc)
        << "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZANTOR]\n\"NLS_LANG\"=\"" << name << "\"\n";
    fs::last_write_time(registry, an_hour_ago);
  };
  language("danish");
  environment.env.set("DADOZ_REGISTRY", registry.string());
  ASSERT_EQ(ekdxin(), DADOZ_MESSAGE_FILE);  // no message file yet
  write_bytes(work_ / "eknUS.MSB", compile_source("1 american\n"));
  write_bytes(work_ / "eknD.MSB", compile_source("1 deutsch\n"));
  language("german");
  ASSERT_EQ(ekdxin(), DADOZ_OK);
  EXPECT_TRUE(opened().ends_with("eknD.MSB")) << opened();
  ekdxds();
  language("danish");  // no eknDK.MSB: the default's file
  ASSERT_EQ(ekdxin(), DADOZ_OK);
  EXPECT_TRUE(opened().ends_with("eknUS.MSB")) << opened();
}
#endif

// Every allocation of the set-up made to fail in turn: the tabled code, the
// library not set up, nothing held (the sanitizer build checks for leaks).
TEST_F(Lifecycle, SetUpFailingPartWay) {
  write_bytes(work_ / "eknUS.MSB", shipped_image());
  std::set<std::int32_t> codes;
  for (std::uint64_t n = 1;; ++n) {
    alloc_testing::fail_at(n);
    const std::int32_t code = ekdxin();
    const bool failed = alloc_testing::failed();
    alloc_testing::fail_at(0);
    if (!failed) {
      EXPECT_EQ(code, DADOZ_OK);
      break;
    }
    SCOPED_TRACE(n);
    if (code == DADOZ_OK) {
      // The message reader's table of texts is the one allocation a set-up
      // absorbs: without it lookups walk the blocks in the buffer.
      EXPECT_EQ(library_setup_count(), 1);
      char *err = nullptr;
      EXPECT_EQ(error_text_fetch(library_messages(), DADOZ_MSG_PRODUCT_NOT_FOUND, &err), DADOZ_OK);
      EXPECT_STREQ(err, "The named product was not found.");
      ekdxfm(err);
      ekdxds();
      continue;
    }
    EXPECT_EQ(library_setup_count(), 0);
    EXPECT_EQ(library_messages(), nullptr);
    codes.insert(code);
    ASSERT_LT(n, 1000u);
  }
  // The runtime context, the message context, the message buffer.
  EXPECT_TRUE(codes.count(DADOZ_LIST_SHORT));
  EXPECT_TRUE(codes.count(DADOZ_NOMEM));
  EXPECT_TRUE(codes.count(DADOZ_IO));
  EXPECT_EQ(library_setup_count(), 1);
}

// With the built-in directories on and none of the installer's places
// holding a file, the library finds the message file built with it.
TEST_F(Lifecycle, FindsItsOwnMessageFile) {
  message_search_testing::use_builtin_directories(true);
  ASSERT_EQ(ekdxin(), DADOZ_OK);
  EXPECT_TRUE(opened().ends_with("eknUS.MSB")) << opened();
  char *err = nullptr;
  EXPECT_EQ(error_text_fetch(library_messages(), DADOZ_MSG_PRODUCT_NOT_FOUND, &err), DADOZ_OK);
  EXPECT_STREQ(err, "The named product was not found.");
  ekdxfm(err);
}

}  // namespace
}  // namespace dadoz
