/*
 * Tests a doubly linked list with a built-in cursor: adding, removing, iterating, the limit on its
 * count and failed allocations. The fixture creates an empty list before each test and releases it
 * afterwards. Its helpers write the list as a string with one letter per value, so "abc" stands
 * for three nodes in order. Reading the contents leaves the cursor alone, while the helpers that
 * fetch values move it, so the order of calls within a test matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/bilist.h"
#include "support/runtime_fixture.h"

namespace dadoz {
namespace {

using testing_support::for_each_allocation_failure;

class BiListTest : public testing_support::RuntimeTest {
 protected:
  void SetUp() override {
    // The base class goes first here and last in TearDown, because the list is created and
    // released through its context.
    RuntimeTest::SetUp();
    list = bilist_create(cx);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->forward);
  }
  void TearDown() override {
    // No release function is passed: the values are string literals, which must not be freed.
    bilist_release(cx, list, nullptr);
    RuntimeTest::TearDown();
  }
  // The values first to last, walking the links both ways.
  std::string contents() {
    // The backward walk inserts at the front, so the two strings agree only when the next and
    // previous links describe the same order.
    std::string forward, backward;
    for (BiNode *n = list->first; n != nullptr; n = n->next) forward += name(n->value);
    for (BiNode *n = list->last; n != nullptr; n = n->previous) backward.insert(0, name(n->value));
    EXPECT_EQ(forward, backward);
    EXPECT_EQ(forward.size(), bilist_count(cx, list));
    return forward;
  }
  static std::string name(Value v) { return std::string(1, static_cast<const char *>(v)[0]); }
  static Value el(const char *t) { return const_cast<char *>(t); }
  // The values of n calls in turn ("-" for nothing).
  std::string take(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += next();
    return out;
  }
  std::string next() {
    Value v = bilist_next(cx, list);
    return v == nullptr ? "-" : name(v);
  }
  BiList *list = nullptr;
};

TEST_F(BiListTest, IterationRunsOutAndStartsOver) {
  EXPECT_EQ(next(), "-");
  EXPECT_EQ(next(), "-");
  bilist_append(cx, list, el("a"));
  bilist_append(cx, list, el("b"));
  bilist_rewind(cx, list);
  // After "b" the cursor is past the end, which gives one null, shown as "-"; the call after that
  // starts again at "a".
  EXPECT_EQ(take(4), "ab-a");
}

TEST_F(BiListTest, AppendAfterTheEndIsDeliveredNext) {
  bilist_append(cx, list, el("a"));
  EXPECT_EQ(next(), "a");
  bilist_append(cx, list, el("b"));
  EXPECT_EQ(next(), "b");
  EXPECT_EQ(next(), "-");
}

TEST_F(BiListTest, InsertBeforeTheCursor) {
  bilist_insert(cx, list, el("c"));  // empty: becomes the cursor
  EXPECT_EQ(list->cursor->value, el("c"));
  bilist_insert(cx, list, el("a"));  // before the first
  EXPECT_EQ(contents(), "ac");
  bilist_insert(cx, list, el("b"));  // between a and c
  EXPECT_EQ(contents(), "abc");
  EXPECT_EQ(list->cursor->value, el("c"));  // the cursor stays
  EXPECT_EQ(next(), "c");                   // now past the end
  bilist_insert(cx, list, el("d"));         // appended, becomes the cursor
  EXPECT_EQ(contents(), "abcd");
  EXPECT_EQ(next(), "d");
}

TEST_F(BiListTest, RemoveAtTheCursor) {
  // Static so that the lambda needs no capture and can convert to a plain function pointer. It is
  // reset because it keeps its value if the test is repeated.
  static int released;
  released = 0;
  auto count = [](Context *, Value) { ++released; };
  for (const char *t : {"a", "b", "c"}) bilist_append(cx, list, el(t));
  // Remove the value last delivered: step back first.
  EXPECT_EQ(take(2), "ab");
  // Delivering "b" moved the cursor on to "c", so one step back is needed to remove "b".
  bilist_back(cx, list);
  EXPECT_TRUE(bilist_remove(cx, list, count));
  EXPECT_EQ(contents(), "ac");
  EXPECT_EQ(next(), "c");
  bilist_back(cx, list);  // past the end goes to the last
  EXPECT_TRUE(bilist_remove(cx, list, count));
  EXPECT_EQ(contents(), "a");
  EXPECT_FALSE(bilist_remove(cx, list, count));  // cursor past the end
  bilist_rewind(cx, list);
  EXPECT_TRUE(bilist_remove(cx, list, count));
  EXPECT_EQ(list->first, nullptr);
  EXPECT_EQ(list->last, nullptr);
  EXPECT_EQ(bilist_count(cx, list), 0);
  // Three removals succeeded; the refused one must not have called the release function.
  EXPECT_EQ(released, 3);
  bilist_back(cx, list);  // on an empty list: nothing
  EXPECT_EQ(next(), "-");
}

TEST_F(BiListTest, CountIsCappedAt65535) {
  for (int i = 0; i < kBiListMaxCount; ++i) ASSERT_NE(bilist_append(cx, list, el("x")), nullptr);
  EXPECT_EQ(bilist_append(cx, list, el("y")), nullptr);
  EXPECT_EQ(bilist_insert(cx, list, el("y")), nullptr);
  EXPECT_EQ(bilist_count(cx, list), kBiListMaxCount);
}

TEST_F(BiListTest, OutOfMemoryLeavesTheListUnchanged) {
  bilist_append(cx, list, el("a"));
  for_each_allocation_failure([&](std::uint64_t) {
    // A null result means the allocation failed, and the list must still read "a". Returning true
    // reports that the append went through.
    if (bilist_append(cx, list, el("b")) != nullptr) return true;
    EXPECT_EQ(contents(), "a");
    return false;
  });
  for_each_allocation_failure([&](std::uint64_t) {
    if (bilist_insert(cx, list, el("c")) != nullptr) return true;
    EXPECT_EQ(contents(), "ab");
    return false;
  });
  // "c" comes first because the cursor was still on "a". Each letter appears once, so failed
  // attempts left nothing behind.
  EXPECT_EQ(contents(), "cab");
  alloc_testing::fail_at(1);
  EXPECT_EQ(bilist_create(cx), nullptr);
}

TEST_F(BiListTest, ReleaseReleasesEveryValue) {
  static int released;
  released = 0;
  BiList *other = bilist_create(cx);
  for (const char *t : {"a", "b"}) bilist_append(cx, other, el(t));
  bilist_release(cx, other, [](Context *, Value) { ++released; });
  EXPECT_EQ(released, 2);
  // A null list is accepted and behaves as an empty one.
  EXPECT_EQ(bilist_next(cx, nullptr), nullptr);
  EXPECT_EQ(bilist_count(cx, nullptr), 0);
}

}  // namespace
}  // namespace dadoz
