/*
 * Checks a queue read through a cursor that can step back to give entries again. Next moves the
 * cursor forward and returns the entry reached, or null at the end, where the cursor stays. The
 * fixture makes an empty queue for each test and writes null as "-", so a run of calls compares as
 * one string.
 */
#include <gtest/gtest.h>

#include <string>

#include "runtime/multiqueue.h"
#include "support/runtime_fixture.h"

namespace dadoz {
namespace {

class MultiQueueTest : public testing_support::RuntimeTest {
 protected:
  void SetUp() override {
    // The base goes first because creating the queue needs its context; TearDown runs the other
    // way round for the same reason.
    RuntimeTest::SetUp();
    queue = multiqueue_create(cx);
    ASSERT_NE(queue, nullptr);
  }
  void TearDown() override {
    multiqueue_release(cx, queue, nullptr);
    RuntimeTest::TearDown();
  }
  // The values of n calls in turn ("-" for nothing).
  std::string take(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += next();
    return out;
  }
  std::string next() {
    Value v = multiqueue_next(cx, queue);
    return v == nullptr ? "-" : std::string(static_cast<const char *>(v));
  }
  static Value el(const char *t) { return const_cast<char *>(t); }
  MultiQueue *queue = nullptr;
};

TEST_F(MultiQueueTest, LookAheadAndBack) {
  EXPECT_EQ(next(), "-");
  EXPECT_FALSE(multiqueue_has_next(cx, queue));
  ASSERT_TRUE(multiqueue_append(cx, queue, el("a")));
  ASSERT_TRUE(multiqueue_append(cx, queue, el("b")));
  EXPECT_EQ(next(), "-");  // the cursor is on the last entry appended
  multiqueue_back(cx, queue);
  multiqueue_back(cx, queue);
  EXPECT_EQ(take(3), "ab-");
  // Back past the start stays before the start.
  multiqueue_back(cx, queue);
  multiqueue_back(cx, queue);
  // From b the first call reaches a, the second the place before a, and this one changes nothing.
  multiqueue_back(cx, queue);
  EXPECT_EQ(next(), "a");
}

TEST_F(MultiQueueTest, AppendMovesTheCursorOntoTheNewEntry) {
  multiqueue_append(cx, queue, el("a"));
  multiqueue_back(cx, queue);
  multiqueue_append(cx, queue, el("b"));  // cursor jumps to b
  EXPECT_EQ(next(), "-");
  // From b back to a, so the next call gives b again; a itself was skipped by the jump.
  multiqueue_back(cx, queue);
  EXPECT_EQ(next(), "b");
}

TEST_F(MultiQueueTest, OutOfMemoryAndRelease) {
  alloc_testing::fail_at(1);
  EXPECT_FALSE(multiqueue_append(cx, queue, el("a")));
  // The refused append must leave no half-linked entry behind.
  EXPECT_EQ(queue->first, nullptr);
  EXPECT_EQ(next(), "-");
  testing_support::for_each_allocation_failure([&](std::uint64_t) {
    MultiQueue *q = multiqueue_create(cx);
    if (q == nullptr) return false;
    multiqueue_release(cx, q, nullptr);
    return true;
  });
  static int released;
  released = 0;
  MultiQueue *q = multiqueue_create(cx);
  multiqueue_append(cx, q, el("a"));
  multiqueue_append(cx, q, el("b"));
  // The callback runs once for each entry still queued, here a and b, wherever the cursor is.
  multiqueue_release(cx, q, [](Context *, Value) { ++released; });
  EXPECT_EQ(released, 2);
  EXPECT_EQ(multiqueue_next(cx, nullptr), nullptr);
}

}  // namespace
}  // namespace dadoz
