// Input and output failures: every exported function, with the k-th call of
// one file operation failing (creating the temporary, writing, syncing,
// closing, renaming, reading), for every operation and every k up to the
// number of such calls the function makes. A failed save must leave the old
// file byte for byte as it was and no temporary beside it; a failed read
// must give a failed load, never a handle with less in it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

#include "frame/library.h"
#include "platform/file_testing.h"
#include "reliability_harness.h"
#include "reliability_scenarios.h"
#include "support/env_guard.h"
#include "support/library_files.h"
#include "support/temp_dir.h"

namespace dadoz::reliability {
namespace {

const char *op_name(FileOp op) {
  switch (op) {
    case FileOp::create:
      return "create";
    case FileOp::write:
      return "write";
    case FileOp::flush:
      return "flush";
    case FileOp::close:
      return "close";
    case FileOp::rename:
      return "rename";
    case FileOp::read:
      return "read";
    case FileOp::count_:
      break;
  }
  return "?";
}

Injector file_injector(FileOp op) {
  auto target = std::make_shared<std::uint64_t>(0);
  return {[op, target](std::uint64_t k) {
            *target = file_testing::count(op) + k;
            file_testing::fail_at(op, k);
          },
          [op, target] {
            const bool failed = file_testing::count(op) >= *target;
            file_testing::fail_at(op, 0);
            return failed;
          },
          [op] { return file_testing::count(op); }};
}

class FileFailure : public ::testing::TestWithParam<Scenario> {
 protected:
  void SetUp() override {
    // The user's profile and the system registry are read through the same
    // file calls; the ones of this machine stay out of the counts.
    environment_.set("DADOZ_PROFILE", "dadoz-no-such-profile.ini");
    environment_.set("DADOZ_REGISTRY", "dadoz-no-such-registry.reg");
    ASSERT_EQ(ekdxin(), DADOZ_OK);
  }
  void TearDown() override {
    file_testing::reset();
    while (library_setup_count() != 0) ekdxds();
  }

  testing::EnvGuard environment_;
};

TEST_P(FileFailure, EachOperationFailsInTurn) {
  const Scenario &scenario = GetParam();
  for (FileOp op : {FileOp::create, FileOp::write, FileOp::flush, FileOp::close, FileOp::rename,
                    FileOp::read}) {
    SCOPED_TRACE(op_name(op));
    const int injected = run_scenario(scenario, scenario.io_codes, file_injector(op));
    // A save goes through every operation but reading; a load reads.
    const bool saves = scenario.io_codes == scenarios::kSaveIo;
    const bool loads = scenario.io_codes.count(kNullHandle) != 0 && scenario.name != "ekdxin";
    if ((saves && op != FileOp::read) || (loads && op == FileOp::read)) {
      EXPECT_GT(injected, 0) << "no failure was injected";
    }
    if (HasFailure()) break;
  }
}

INSTANTIATE_TEST_SUITE_P(Exported, FileFailure, ::testing::ValuesIn(all_scenarios()),
                         [](const ::testing::TestParamInfo<Scenario> &info) {
                           return info.param.name;
                         });

// Another program writes the file right after the load's first read of it.
// The save must see that change and leave the other program's bytes, for
// every family and whether the file is read whole or in blocks.
struct ReadRace {
  const char *kind;
  std::filesystem::path source;                         // the file's text
  std::function<void *(const std::string &path)> load;  // the system's path
  std::function<std::int32_t(void *)> change_and_save;
  std::function<void(void *)> release;
  std::int32_t changed_code;
};

void append_other_line(void *path) {
  std::ofstream(*static_cast<std::string *>(path), std::ios::binary | std::ios::app)
      << "\n# written by another program\n";
}

TEST(ReadRace, AChangeMadeWhileTheFileIsReadIsSeenByTheSave) {
  namespace fs = std::filesystem;
  using testing::read_file;
  ASSERT_EQ(ekdxin(), DADOZ_OK);
  const fs::path data(DADOZ_TEST_DATA);
  const ReadRace races[] = {
      {"products", data / "products" / "small.prd",
       [](const std::string &path) -> void * {
         char *err = nullptr;
         ekdx_product *p = ekdxpl(testing::win(path).c_str(), &err);
         ekdxfm(err);
         return p;
       },
       [](void *h) {
         char *err = nullptr;
         auto *p = static_cast<ekdx_product *>(h);
         const std::int32_t set = ekdxpsv(p, "Setup", "9.9", &err);
         ekdxfm(err);
         return set != 0 ? set : ekdxps(p);
       },
       [](void *h) { ekdxpr(static_cast<ekdx_product *>(h)); }, DADOZ_PRODUCT_SAVE_FAILED},
      {"map", data / "maps" / "setup.map",
       [](const std::string &path) -> void * {
         char *err = nullptr;
         ekdx_map *m = ekdxml(testing::win(path).c_str(), &err, 0);
         ekdxfm(err);
         return m;
       },
       [](void *h) {
         char *err = nullptr;
         auto *m = static_cast<ekdx_map *>(h);
         const std::int32_t set = ekdxmsz(m, "BASE", "exe", 1, "22", &err);
         ekdxfm(err);
         return set != 0 ? set : ekdxms(m);
       },
       [](void *h) { ekdxmr(static_cast<ekdx_map *>(h)); }, DADOZ_FILE_CHANGED},
      {"registry", data / "registry" / "home" / "VEZIDIZ" / "MAIN.RGS",
       [](const std::string &path) -> void * {
         char *err = nullptr;
         const fs::path file(path);
         ekdx_registry *r = ekdxrl(testing::win(file.parent_path().parent_path()).c_str(),
                                   file.stem().string().c_str(), nullptr, &err);
         ekdxfm(err);
         return r;
       },
       [](void *h) {
         char *err = nullptr;
         auto *r = static_cast<ekdx_registry *>(h);
         const std::int32_t set = ekdxrsv(r, "Setup", "9.9", &err);
         ekdxfm(err);
         return set != 0 ? set : ekdxrs(r);
       },
       [](void *h) { ekdxrr(static_cast<ekdx_registry *>(h)); }, DADOZ_FILE_CHANGED},
  };
  for (const ReadRace &race : races) {
    // Small files are read whole at once, large ones block by block.
    for (const bool large : {false, true}) {
      SCOPED_TRACE(std::string(race.kind) + (large ? " read in blocks" : " read whole"));
      testing::TempDir dir;
      fs::create_directories(dir.path() / "VEZIDIZ");
      std::string path = (dir.path() / "VEZIDIZ" / race.source.filename()).string();
      std::string text = read_file(race.source);
      if (large) text += "\n/*" + std::string(200000, ' ') + "*/\n";
      testing::write_file(path, text);
      // Dated back, so that the fingerprint needs no read of its own.
      fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(1));
      file_testing::after_read(1, append_other_line, &path);
      void *handle = race.load(path);
      file_testing::after_read(0, nullptr, nullptr);
      ASSERT_NE(handle, nullptr);
      const std::string other = read_file(path);
      ASSERT_NE(other, text) << "the other program did not write";
      EXPECT_EQ(race.change_and_save(handle), race.changed_code);
      EXPECT_EQ(read_file(path), other);
      race.release(handle);
    }
  }
  ekdxds();
}

// A read that fails in the middle of a file read in blocks: the lexer takes
// it as the end of the input, so the records before it look like the whole
// file, or the record it cuts looks malformed. The load must fail as for a
// file that cannot be read; a handle of those records would save the rest
// away, and a file that is whole is not malformed.
struct CutRead {
  const char *kind;
  std::function<std::string(int i)> record;  // record i, without its line end
  std::function<void *(const std::string &path, char **err)> load;
  std::function<void(void *)> release;
  std::int32_t message;
};

TEST(CutRead, AReadErrorPartWayFailsTheLoad) {
  namespace fs = std::filesystem;
  ASSERT_EQ(ekdxin(), DADOZ_OK);
  const CutRead cuts[] = {
      {"products",
       [](int i) {
         return std::to_string(i) + " p" + std::to_string(i) +
                R"( root "f.exe" "1.0" "L" "C:\X" 1 true false false "d" "DISK1")";
       },
       [](const std::string &path, char **err) -> void * {
         return ekdxpl(testing::win(path).c_str(), err);
       },
       [](void *h) { ekdxpr(static_cast<ekdx_product *>(h)); }, DADOZ_MSG_PRODUCT_FILE_OPEN},
      {"registry",
       [](int i) {
         return std::to_string(i) + " p" + std::to_string(i) +
                R"( root "f.exe" "1.0" "L" 1 "11/14/96 09:03:41 AM" [] "d" true)";
       },
       [](const std::string &path, char **err) -> void * {
         const fs::path file(path);
         return ekdxrl(testing::win(file.parent_path().parent_path()).c_str(),
                       file.stem().string().c_str(), nullptr, err);
       },
       [](void *h) { ekdxrr(static_cast<ekdx_registry *>(h)); }, DADOZ_MSG_REGISTRY_FILE_OPEN},
      {"map",
       [](int i) {
         return "G" + std::to_string(i) +
                R"( "exe" "a.exe" "b.exe" 1 true false never 1 2 3 "S" "S" "s")";
       },
       [](const std::string &path, char **err) -> void * {
         return ekdxml(testing::win(path).c_str(), err, 0);
       },
       [](void *h) { ekdxmr(static_cast<ekdx_map *>(h)); }, DADOZ_MSG_MAP_FILE_OPEN},
  };
  // Lines of 128 bytes, so that the first 64 KiB block ends with a line;
  // a blank line of 100 bytes first moves the cut into the middle of one.
  const struct {
    const char *where;
    std::string lead;
  } places[] = {{"between records", ""}, {"inside a record", std::string(99, ' ') + "\n"}};
  for (const CutRead &cut : cuts) {
    for (const auto &place : places) {
      SCOPED_TRACE(std::string(cut.kind) + ", " + place.where);
      testing::TempDir dir;
      fs::create_directories(dir.path() / "VEZIDIZ");
      const std::string path = (dir.path() / "VEZIDIZ" / "BIG.RGS").string();
      std::string text = place.lead;
      for (int i = 1; text.size() < 200000; ++i) {
        std::string line = cut.record(i);
        ASSERT_LT(line.size(), 128u);
        text += line + std::string(127 - line.size(), ' ') + "\n";
      }
      testing::write_file(path, text);
      // Dated back, so that the fingerprint needs no read of its own.
      fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(1));
      file_testing::fail_at(FileOp::read, 2);
      char *err = nullptr;
      void *handle = cut.load(path, &err);
      file_testing::reset();
      EXPECT_EQ(handle, nullptr);
      EXPECT_EQ(testing::take(err), testing::message_text(cut.message));
      if (handle != nullptr) cut.release(handle);
      EXPECT_EQ(testing::read_file(path), text);
    }
  }
  ekdxds();
}

// A read error while a release or overlay file is read: every value would
// read as empty, so a handle would hold no releases or overlays, and a save
// after a change would write them all away. The load fails as for a file
// whose status cannot be read.
TEST(CutRead, AReadErrorFailsASectionFileLoad) {
#ifdef _WIN32
  GTEST_SKIP() << "the system's profile call reads each value and tells no read error";
#endif
  namespace fs = std::filesystem;
  ASSERT_EQ(ekdxin(), DADOZ_OK);
  const struct {
    const char *kind;
    std::string text;
    std::function<void *(const std::string &path, char **err)> load;
    std::function<void(void *)> release;
  } cuts[] = {
      {"release list", "[General]\nFORMAT_VERSION=1.0.0.0.0\nRELEASE=R1\n\n[R1]\nVersion=1\n",
       [](const std::string &path, char **err) -> void * {
         return ekdxll(testing::win(path).c_str(), err);
       },
       [](void *h) { ekdxlr(static_cast<ekdx_release *>(h)); }},
      {"overlays", "[Overlays]\nNames=Base\n\n[Base]\nDescription=d\nProducts=P1",
       [](const std::string &path, char **err) -> void * {
         return ekdxol(testing::win(path).c_str(), err);
       },
       [](void *h) { ekdxor(static_cast<ekdx_overlay *>(h)); }},
  };
  for (const auto &cut : cuts) {
    SCOPED_TRACE(cut.kind);
    testing::TempDir dir;
    const std::string path = (dir.path() / "LIST.INI").string();
    testing::write_file(path, cut.text);
    // Dated back, so that the fingerprint needs no read of its own.
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(1));
    file_testing::fail_at(FileOp::read, 1);
    char *err = nullptr;
    void *handle = cut.load(path, &err);
    file_testing::reset();
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(testing::take(err), testing::message_text(DADOZ_MSG_FILE_STATUS));
    if (handle != nullptr) cut.release(handle);
    EXPECT_EQ(testing::read_file(path), cut.text);
  }
  ekdxds();
}

}  // namespace
}  // namespace dadoz::reliability
