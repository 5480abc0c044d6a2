// Input and output failures: every exported function, with the k-th call of
// one file operation failing (creating the temporary, writing, syncing,
// closing, renaming, reading), for every operation and every k up to the
// number of such calls the function makes. A failed save must leave the old
// file byte for byte as it was and no temporary beside it; a failed read
// must give a failed load, never a handle with less in it.
#include <gtest/gtest.h>

#include <memory>

#include "frame/library.h"
#include "platform/file_testing.h"
#include "reliability_harness.h"
#include "reliability_scenarios.h"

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
  void SetUp() override { ASSERT_EQ(ekdxin(), DADOZ_OK); }
  void TearDown() override {
    file_testing::reset();
    while (library_setup_count() != 0) ekdxds();
  }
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

}  // namespace
}  // namespace dadoz::reliability
