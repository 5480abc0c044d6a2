/*
 * Checks a singly linked list that ends in a cell without an element, so an empty list is one such
 * cell and its address stays good as elements are appended. The list is read back with a helper
 * that walks it into strings and compares them with the expected order. Elements are borrowed
 * literals, so release passes no callback or one that only counts. Cons and ordered insertion
 * return the list to go on with, while append and remove work behind the caller's pointer.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/list.h"
#include "runtime/string_value.h"
#include "support/runtime_fixture.h"

namespace dadoz {
namespace {

using testing_support::for_each_allocation_failure;
using ListTest = testing_support::RuntimeTest;

// Elements in these tests are string literals.
Value el(const char *text) {
  // Value is not a pointer to const, hence the cast; the literal must never be written to or freed
  // through it.
  return const_cast<char *>(text);
}

std::vector<std::string> elements(Context *cx, ListCell *list) {
  std::vector<std::string> out;
  for (ListCell *c = list; !list_is_end(cx, c); c = list_tail(cx, c)) {
    out.emplace_back(static_cast<const char *>(list_head(cx, c)));
  }
  return out;
}

// The key sought comes first and the list's element second.
bool text_match(Context *, Value key, Value element) {
  return std::strcmp(static_cast<const char *>(key), static_cast<const char *>(element)) == 0;
}
// True only if the element already in the list sorts strictly after the new one. Equal texts give
// false, so a new equal element goes behind the old one.
bool text_after(Context *, Value element, Value new_element) {
  return std::strcmp(static_cast<const char *>(element), static_cast<const char *>(new_element)) >
         0;
}

using V = std::vector<std::string>;

TEST_F(ListTest, AppendGrowsInPlace) {
  ListCell *list = list_new(cx);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(type_of(list), ValueType::List);
  EXPECT_EQ(list_length(cx, list), 0);
  EXPECT_TRUE(list_is_end(cx, list));
  EXPECT_EQ(list_tail(cx, list), list);  // the end is its own tail
  EXPECT_EQ(list_head(cx, list), nullptr);
  for (const char *t : {"a", "b", "c"}) ASSERT_NE(list_append(cx, el(t), list), nullptr);
  EXPECT_EQ(list_length(cx, list), 3);
  EXPECT_EQ(elements(cx, list), (V{"a", "b", "c"}));
  EXPECT_EQ(list_append(cx, nullptr, list), nullptr);  // elements are never null
  // Three tails on from a lies the end cell, which holds no element and refuses one.
  EXPECT_FALSE(list_set_head(cx, el("x"), list_tail(cx, list_tail(cx, list_tail(cx, list)))));
  EXPECT_TRUE(list_set_head(cx, el("z"), list));
  EXPECT_EQ(elements(cx, list), (V{"z", "b", "c"}));
  list_release(cx, list, true, nullptr);
}

TEST_F(ListTest, ConsAndFind) {
  ListCell *list = list_cons(cx, el("x"), list_new(cx));
  list = list_cons(cx, el("y"), list);
  EXPECT_EQ(elements(cx, list), (V{"y", "x"}));
  ListCell *found = list_find(cx, el("x"), list, text_match);
  ASSERT_NE(found, nullptr);
  EXPECT_STREQ(static_cast<const char *>(found->head), "x");
  EXPECT_EQ(list_find(cx, el("q"), list, text_match), nullptr);
  list_release(cx, list, true, nullptr);
}

TEST_F(ListTest, OrderedInsertionIsStable) {
  ListCell *list = list_new(cx);
  const char *b1 = "b";
  // An array has storage of its own, whereas two equal literals may share one address and could
  // not be told apart.
  const char b2[] = "b";  // another b, told apart by address
  // The last step passes a and the first b, neither being after b2, and stops at c: a, b1, b2, c.
  for (Value v : {el(b1), el("a"), el("c"), el(b2)}) {
    list = list_insert_ordered(cx, v, list, text_after);
    ASSERT_NE(list, nullptr);
  }
  EXPECT_EQ(elements(cx, list), (V{"a", "b", "b", "c"}));
  EXPECT_EQ(list->tail->head, el(b1));
  EXPECT_EQ(list->tail->tail->head, el(b2));
  list_release(cx, list, true, nullptr);
}

// The caller goes on using its pointer to the first cell even if that cell's element is removed:
// x, y, x without x must read y from the same address.
TEST_F(ListTest, RemoveKeepsTheFirstCell) {
  struct Case {
    V before;
    const char *key;
    V after;
    int removed;
  } cases[] = {
      {{"x", "x", "y"}, "x", {"y"}, 2}, {{"y", "x", "x"}, "x", {"y"}, 2},
      {{"x", "y", "x"}, "x", {"y"}, 2}, {{"x"}, "x", {}, 1},
      {{"a", "b"}, "q", {"a", "b"}, 0}, {{}, "x", {}, 0},
  };
  for (const Case &c : cases) {
    for (bool free_cells : {true, false}) {
      ListCell *list = list_new(cx);
      std::vector<ListCell *> cells{list};
      // Append returns the cell it made, so with the first one x, x, y gives four cells to
      // release.
      for (const std::string &t : c.before) cells.push_back(list_append(cx, el(t.c_str()), list));
      int released = 0;
      // A lambda without captures converts to a plain function pointer, so it reaches the local
      // count through a static pointer, set anew for each run.
      static int *counter;
      counter = &released;
      const std::uint16_t n = list_remove(cx, el(c.key), list, free_cells, text_match,
                                          [](Context *, Value) { ++*counter; });
      EXPECT_EQ(n, c.removed);
      EXPECT_EQ(released, c.removed);
      EXPECT_EQ(elements(cx, list), c.after);
      if (free_cells) {
        list_release(cx, list, true, nullptr);
      } else {
        // The cells left over are still the caller's (a name space owns them
        // one by one): release every cell ever made.
        for (ListCell *cell : cells) cell_release(cx, cell);
      }
    }
  }
}

TEST_F(ListTest, ReleaseWholeOrFirstCell) {
  static int released;
  released = 0;
  auto count = [](Context *, Value) { ++released; };
  ListCell *list = list_new(cx);
  list_append(cx, el("a"), list);
  list_append(cx, el("b"), list);
  // Taken before the release, since the first cell can't be read afterwards.
  ListCell *rest = list->tail;
  list_release(cx, list, false, count);
  EXPECT_EQ(released, 1);
  list_release(cx, rest, true, count);
  EXPECT_EQ(released, 2);
}

TEST_F(ListTest, LengthSaturates) {
  ListCell *list = list_new(cx);
  // 70000 is past the 16-bit maximum of 65535; a count that wrapped would give 4464.
  for (int i = 0; i < 70000; ++i) list = list_cons(cx, el("e"), list);
  EXPECT_EQ(list_length(cx, list), 65535);
  list_release(cx, list, true, nullptr);
}

TEST_F(ListTest, OutOfMemoryLeavesTheListUnchanged) {
  ListCell *list = list_new(cx);
  list_append(cx, el("b"), list);
  // The lambda returns true only when the append got through, so d is in the list just once for
  // the steps below.
  for_each_allocation_failure([&](std::uint64_t) {
    if (list_append(cx, el("d"), list) != nullptr) return true;
    EXPECT_EQ(elements(cx, list), (V{"b"}));
    return false;
  });
  for_each_allocation_failure([&](std::uint64_t) {
    // The result is held apart from the list, as a null on failure would otherwise lose the only
    // pointer to it.
    ListCell *got = list_insert_ordered(cx, el("a"), list, text_after);
    if (got == nullptr) {
      EXPECT_EQ(elements(cx, list), (V{"b", "d"}));
      return false;
    }
    list = got;
    return true;
  });
  for_each_allocation_failure([&](std::uint64_t) {
    ListCell *got = list_insert_ordered(cx, el("c"), list, text_after);
    if (got == nullptr) {
      EXPECT_EQ(elements(cx, list), (V{"a", "b", "d"}));
      return false;
    }
    // Inserting in the middle leaves the first cell first, unlike a, which went in front.
    EXPECT_EQ(got, list);
    return true;
  });
  EXPECT_EQ(elements(cx, list), (V{"a", "b", "c", "d"}));
  alloc_testing::fail_at(1);
  // A refused cons does not consume the list, which is still the caller's to release.
  EXPECT_EQ(list_cons(cx, el("z"), list), nullptr);
  alloc_testing::fail_at(0);
  list_release(cx, list, true, nullptr);
}

TEST_F(ListTest, MissingArgumentsDoNothing) {
  EXPECT_EQ(list_new(nullptr), nullptr);
  EXPECT_TRUE(list_is_end(cx, nullptr));
  EXPECT_EQ(list_head(cx, nullptr), nullptr);
  EXPECT_EQ(list_tail(cx, nullptr), nullptr);
  EXPECT_EQ(list_append(cx, el("a"), nullptr), nullptr);
  EXPECT_EQ(list_length(cx, nullptr), 0);
  EXPECT_EQ(list_remove(cx, el("a"), nullptr, true, nullptr, nullptr), 0);
  list_release(cx, nullptr, true, nullptr);
}

}  // namespace
}  // namespace dadoz
