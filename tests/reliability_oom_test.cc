// Out of memory: every exported function, with the k-th allocation failing,
// for k = 1, 2, ... up to the number of allocations the call makes, once
// with only that allocation failing and once with every allocation from it
// on failing. C++ allocations count too: this program replaces the global
// operator new and operator delete with ones that go through the library's
// allocation function and so obey the same switch.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "frame/library.h"
#include "reliability_harness.h"
#include "reliability_scenarios.h"
#include "runtime/alloc.h"
#include "support/library_new.h"

namespace dadoz::reliability {
namespace {

Injector allocation_injector(bool sticky) {
  return {[sticky](std::uint64_t k) { alloc_testing::fail_at(k, sticky); },
          [] {
            const bool failed = alloc_testing::failed();
            alloc_testing::fail_at(0);
            return failed;
          },
          [] { return alloc_testing::count(); }};
}

class OutOfMemory : public ::testing::TestWithParam<Scenario> {
 protected:
  void SetUp() override { ASSERT_EQ(ekdxin(), DADOZ_OK); }
  void TearDown() override {
    alloc_testing::fail_at(0);
    while (library_setup_count() != 0) ekdxds();
  }
};

TEST_P(OutOfMemory, OneAllocationFails) {
  const Scenario &scenario = GetParam();
  run_scenario(scenario, scenario.nomem_codes, allocation_injector(false));
}

TEST_P(OutOfMemory, EveryAllocationFromTheKthFails) {
  const Scenario &scenario = GetParam();
  run_scenario(scenario, scenario.nomem_codes, allocation_injector(true));
}

// A load that runs out of memory fails as out of memory wherever that
// happens, also while the file is opened: the caller is never told that a
// file it may read (or a missing one it may create) cannot be opened.
TEST_F(OutOfMemory, ALoadIsNeverToldAFileItCouldOpenCannotBeOpened) {
  struct Case {
    const char *kind;
    bool exists;
    std::int32_t cannot_open;
  };
  const Case cases[] = {
      {"product", true, DADOZ_MSG_PRODUCT_FILE_OPEN},
      {"product", false, DADOZ_MSG_PRODUCT_FILE_OPEN},
      {"registry", true, DADOZ_MSG_REGISTRY_FILE_OPEN},
      {"registry", false, DADOZ_MSG_REGISTRY_FILE_OPEN},
      {"map", true, DADOZ_MSG_MAP_FILE_OPEN},
      {"map", false, DADOZ_MSG_MAP_FILE_OPEN},
  };
  for (const Case &c : cases) {
    const std::string kind = c.kind;
    const std::string cannot_open = testing::message_text(c.cannot_open);
    ASSERT_NE(cannot_open, "<null>");
    bool loaded = false;
    for (std::uint64_t k = 1; !loaded && k < 100000; ++k) {
      World world;
      char *err = nullptr;
      void *handle = nullptr;
      alloc_testing::fail_at(k);
      if (kind == "product") {
        handle = ekdxpl((c.exists ? world.product_path : world.new_product_path).c_str(), &err);
      } else if (kind == "map") {
        handle = ekdxml((c.exists ? world.map_path : world.new_map_path).c_str(), &err, 912);
      } else {
        handle = ekdxrl(world.registry_dir.c_str(), c.exists ? "MAIN" : "NEW", nullptr, &err);
      }
      loaded = !alloc_testing::failed();
      alloc_testing::fail_at(0);
      const std::string message = testing::take(err);
      if (handle == nullptr) {
        EXPECT_NE(message, cannot_open)
            << kind << (c.exists ? "" : " (new file)") << ", allocation " << k;
      } else if (kind == "product") {
        ekdxpr(static_cast<ekdx_product *>(handle));
      } else if (kind == "map") {
        ekdxmr(static_cast<ekdx_map *>(handle));
      } else {
        ekdxrr(static_cast<ekdx_registry *>(handle));
      }
    }
    EXPECT_TRUE(loaded) << kind;
  }
}

#ifndef _WIN32
// A load through a link to no file makes the file the link names; when the
// load then runs out of memory it removes that file again, never the link.
TEST_F(OutOfMemory, ALoadThroughALinkToNoFileThatFailsKeepsTheLink) {
  for (const char *kind : {"product", "map"}) {
    bool loaded = false;
    for (std::uint64_t k = 1; !loaded && k < 100000; ++k) {
      World world;
      fs::create_directory(world.file("real"));
      const fs::path link = world.file(kind == std::string("map") ? "link.map" : "link.prd");
      const fs::path target = world.file("real") / "made";
      fs::create_symlink(target, link);
      const std::string path = library_path(link);
      const bool map = kind == std::string("map");
      char *err = nullptr;
      alloc_testing::fail_at(k);
      void *handle = map ? static_cast<void *>(ekdxml(path.c_str(), &err, 912))
                         : static_cast<void *>(ekdxpl(path.c_str(), &err));
      loaded = !alloc_testing::failed();
      alloc_testing::fail_at(0);
      ekdxfm(err);
      if (handle != nullptr) {
        if (map) {
          ekdxmr(static_cast<ekdx_map *>(handle));
        } else {
          ekdxpr(static_cast<ekdx_product *>(handle));
        }
        continue;
      }
      EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link))) << kind << " allocation " << k;
      EXPECT_FALSE(fs::exists(fs::symlink_status(target))) << kind << " allocation " << k;
    }
    EXPECT_TRUE(loaded) << kind;
  }
}
#endif

INSTANTIATE_TEST_SUITE_P(Exported, OutOfMemory, ::testing::ValuesIn(all_scenarios()),
                         [](const ::testing::TestParamInfo<Scenario> &info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace dadoz::reliability
