// Shared pieces of the runtime tests: a fixture owning a context, and a loop
// that makes each allocation of an operation fail in turn.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "runtime/alloc.h"
#include "runtime/context.h"

namespace dadoz::testing_support {

class RuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cx = context_create();
    ASSERT_NE(cx, nullptr);
  }
  void TearDown() override {
    alloc_testing::fail_at(0);
    context_release(cx);
  }
  Context *cx = nullptr;
};

// Runs `attempt(n)` with the n-th allocation made to fail, for n = 1, 2, ...
// until an attempt succeeds. `attempt` returns true when the operation
// succeeded; a failed attempt must leave things as they were (and clean up
// after itself). An operation may absorb a failed allocation it can do
// without (a table that does not grow) and still succeed. Gives the number
// of failed attempts.
template <class Attempt>
int for_each_allocation_failure(Attempt &&attempt) {
  for (std::uint64_t n = 1; n < 10000; ++n) {
    alloc_testing::fail_at(n);
    const bool ok = attempt(n);
    const bool failed = alloc_testing::failed();
    alloc_testing::fail_at(0);
    if (ok) return static_cast<int>(n - 1);
    if (!failed) {
      ADD_FAILURE() << "the operation failed with no allocation refused (run " << n << ")";
      return -1;
    }
  }
  ADD_FAILURE() << "the operation never completed";
  return -1;
}

}  // namespace dadoz::testing_support
