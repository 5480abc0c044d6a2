#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/alloc.h"
#include "runtime/cell.h"
#include "runtime/context.h"
#include "runtime/list.h"
#include "runtime/number.h"
#include "runtime/string_value.h"
#include "runtime/value_ops.h"
#include "support/runtime_fixture.h"

namespace dadoz {
namespace {

using testing_support::for_each_allocation_failure;
using CellTest = testing_support::RuntimeTest;

TEST(ValueTypeTest, NamesInHeaderOrder) {
  const char *names[] = {"VOID",      "FAILURE", "BOOLEAN",  "ATOM", "NUMBER",
                         "VOLUMEMAP", "STRING",  "OPTIONAL", "ANY",  "SIGNAL",
                         "GROUP",     "PRODUCT", "REGISTRY", "LIST"};
  for (int i = 0; i < kValueTypeCount; ++i) {
    EXPECT_STREQ(value_type_name(static_cast<ValueType>(i)), names[i]);
  }
  EXPECT_STREQ(value_type_name(static_cast<ValueType>(14)), "");
  EXPECT_EQ(static_cast<int>(TokenKind::Name), 13);
}

TEST(ValueTypeTest, SpecialValues) {
  EXPECT_TRUE(is_special(value_nothing()));
  EXPECT_TRUE(is_special(value_true()));
  EXPECT_EQ(value_from_bool(true), value_true());
  EXPECT_EQ(value_from_bool(false), nullptr);
  for (Value v : {value_nothing(), value_true()}) {
    EXPECT_EQ(type_of(v), ValueType::Void);
    EXPECT_EQ(token_kind_of(v), TokenKind::None);
    EXPECT_FALSE(is_boxed(v));
    EXPECT_EQ(unbox(v), v);
  }
}

TEST_F(CellTest, NewCellHasHeaderZeroAndAlignedPayload) {
  void *cell = cell_alloc(cx, 3, "test");
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell_header(cell), 0u);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(cell) % 8, 0u);
  std::memset(cell, 0xAB, 3);  // the whole payload is usable
  EXPECT_EQ(type_of(cell), ValueType::Void);
  cell_release(cx, cell);
  cell_release(cx, nullptr);
  cell_release(cx, value_true());
  EXPECT_EQ(cell_alloc(nullptr, 4, "test"), nullptr);
}

TEST_F(CellTest, CellAllocFailureGivesNothing) {
  alloc_testing::fail_at(1);
  EXPECT_EQ(cell_alloc(cx, 8, "test"), nullptr);
}

TEST_F(CellTest, TypeAndTokenKindShareOneHeader) {
  Number *n = number_new(cx, 7);
  ASSERT_NE(n, nullptr);
  cell_header(n) = 0;
  EXPECT_EQ(give_type(cx, ValueType::Number, n, false), n);
  EXPECT_EQ(give_token_kind(cx, TokenKind::Number, n, false), n);
  EXPECT_EQ(type_of(n), ValueType::Number);
  EXPECT_EQ(token_kind_of(n), TokenKind::Number);
  EXPECT_EQ(cell_header(n), 4u | (10u << 4));
  // Giving another type keeps the kind, and the other way round.
  give_type(cx, ValueType::String, n, false);
  EXPECT_EQ(token_kind_of(n), TokenKind::Number);
  give_token_kind(cx, TokenKind::Name, n, false);
  EXPECT_EQ(type_of(n), ValueType::String);
  EXPECT_EQ(context_box_count(cx), 0u);  // no box for a cell
  number_release(cx, n);
}

TEST_F(CellTest, SpecialValuesAreBoxedOncePerSlot) {
  Value end1 = give_token_kind(cx, TokenKind::End, nullptr, false);
  Value end2 = give_token_kind(cx, TokenKind::End, nullptr, false);
  ASSERT_NE(end1, nullptr);
  EXPECT_EQ(end1, end2);
  EXPECT_TRUE(is_boxed(end1));
  EXPECT_EQ(token_kind_of(end1), TokenKind::End);
  EXPECT_EQ(type_of(end1), ValueType::Void);
  EXPECT_EQ(unbox(end1), nullptr);

  Value t = give_type(cx, ValueType::Boolean, value_true(), false);
  EXPECT_EQ(type_of(t), ValueType::Boolean);
  EXPECT_EQ(unbox(t), value_true());
  EXPECT_NE(t, give_type(cx, ValueType::Boolean, nullptr, false));
  // The same value in another slot is another box.
  EXPECT_NE(give_token_kind(cx, TokenKind::Error, nullptr, false), end1);
  EXPECT_EQ(context_box_count(cx), 4u);
}

TEST_F(CellTest, ForcedBoxLeavesTheCellAlone) {
  Number *n = number_new(cx, 1);
  Value box = give_token_kind(cx, TokenKind::Punctuation, n, true);
  ASSERT_NE(box, nullptr);
  EXPECT_NE(box, static_cast<Value>(n));
  EXPECT_EQ(unbox(box), static_cast<Value>(n));
  EXPECT_EQ(token_kind_of(n), TokenKind::None);
  EXPECT_EQ(give_token_kind(cx, TokenKind::Punctuation, n, true), box);
  // Giving a box a type keeps it a box.
  give_type(cx, ValueType::Any, box, false);
  EXPECT_TRUE(is_boxed(box));
  EXPECT_EQ(unbox(box), static_cast<Value>(n));
  number_release(cx, n);
}

TEST_F(CellTest, ManyBoxesStayDistinctAndAreReleasedWithTheContext) {
  // Small payloads as the lexer boxes them: one box per value and kind.
  std::vector<Value> boxes;
  for (std::uintptr_t i = 0; i < 2000; ++i) {
    boxes.push_back(give_token_kind(cx, TokenKind::Operator, reinterpret_cast<Value>(i), i >= 2));
  }
  for (std::uintptr_t i = 0; i < 2000; ++i) {
    Value v = reinterpret_cast<Value>(i);
    Value box = give_token_kind(cx, TokenKind::Operator, v, true);
    EXPECT_EQ(box, boxes[i]);
    EXPECT_EQ(unbox(box), v);
  }
  EXPECT_EQ(context_box_count(cx), 2000u);
  // TearDown releases the context; the leak checker sees every box go.
}

TEST_F(CellTest, BoxingOutOfMemoryGivesNothingAndKeepsOneBoxPerValue) {
  for_each_allocation_failure([&](std::uint64_t) {
    return give_type(cx, ValueType::Boolean, value_true(), false) != nullptr;
  });
  EXPECT_EQ(context_box_count(cx), 1u);
}

// Inside an arena's scope cells, strings and numbers come from its chunks:
// one allocation call for many of them, releasing one does nothing, the
// values stay whole until the arena goes, and boxes and cells made after
// the scope come from the heap again (the leak checker sees them all go).
TEST_F(CellTest, ArenaCellsLiveUntilTheArenaIsReleased) {
  CellArena arena;
  std::vector<String *> strings;
  Value box = nullptr;
  alloc_testing::reset_count();
  {
    CellArenaScope scope(&arena);
    for (int i = 0; i < 100; ++i) {
      strings.push_back(string_new(cx, std::to_string(i).c_str()));
      ASSERT_NE(strings.back(), nullptr);
      void *cell = cell_alloc(cx, 24, "test");
      ASSERT_NE(cell, nullptr);
      EXPECT_EQ(cell_header(cell), 0u);
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(cell) % 8, 0u);
      cell_release(cx, cell);  // keeps its memory
    }
    EXPECT_EQ(alloc_testing::count(), 1u);  // one chunk
    // A long string comes from the heap, and is given back as usual.
    const std::string long_text(5000, 'x');
    String *long_string = string_new(cx, long_text.c_str());
    ASSERT_NE(long_string, nullptr);
    EXPECT_EQ(alloc_testing::count(), 2u);
    string_release(cx, long_string);
    // Boxes outlive every file.
    box = give_type(cx, ValueType::Atom, value_nothing(), false);
    ASSERT_NE(box, nullptr);
  }
  for (String *s : strings) string_release(cx, s);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(string_text(cx, strings[i]), std::to_string(i));
  const std::uint64_t before = alloc_testing::count();
  String *after = string_new(cx, "after");  // from the heap
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(alloc_testing::count(), before + 1);
  cell_arena_release(&arena);
  EXPECT_STREQ(string_text(cx, after), "after");
  EXPECT_EQ(give_type(cx, ValueType::Atom, value_nothing(), false), box);
  EXPECT_EQ(unbox(box), value_nothing());
  EXPECT_EQ(type_of(box), ValueType::Atom);
  string_release(cx, after);
  cell_arena_release(&arena);  // empty: nothing
  cell_arena_release(nullptr);
}

TEST_F(CellTest, ARefusedArenaChunkIsARefusedCell) {
  CellArena arena;
  {
    CellArenaScope scope(&arena);
    alloc_testing::fail_at(1, true);
    EXPECT_EQ(cell_alloc(cx, 8, "test"), nullptr);
    EXPECT_EQ(string_new(cx, "x"), nullptr);
    alloc_testing::fail_at(0);
    EXPECT_NE(cell_alloc(cx, 8, "test"), nullptr);
  }
  cell_arena_release(&arena);
}

// Fills `chunks` arena chunks with cells of 2000 bytes (32 to a chunk).
void fill_chunks(Context *cx, CellArena *arena, std::size_t chunks) {
  CellArenaScope scope(arena);
  for (std::size_t i = 0; i < chunks * 32; ++i) ASSERT_NE(cell_alloc(cx, 1992, "test"), nullptr);
}

// A released arena's chunks serve the next arenas, up to a bound; taking a
// kept chunk counts as an allocation call and can be made to fail like one.
TEST_F(CellTest, ReleasedArenaChunksServeLaterArenas) {
  cell_spare_chunks_release();
  CellArena first;
  alloc_testing::reset_count();
  fill_chunks(cx, &first, 3);
  EXPECT_EQ(alloc_testing::count(), 3u);
  const unsigned char *newest = first.chunks;
  cell_arena_release(&first);
  EXPECT_EQ(cell_spare_chunks(), 3u);

  CellArena second;
  fill_chunks(cx, &second, 2);
  EXPECT_EQ(alloc_testing::count(), 5u);  // still counted
  EXPECT_EQ(cell_spare_chunks(), 1u);
  EXPECT_NE(second.chunks, newest);  // the newest kept chunk went first
  {
    CellArenaScope scope(&second);
    ASSERT_LT(second.end - second.next, 2000);  // the next cell needs a chunk
    const std::uint64_t refused = mem_failures();
    alloc_testing::fail_at(1);
    EXPECT_EQ(cell_alloc(cx, 1992, "test"), nullptr);  // the kept chunk is refused
    EXPECT_EQ(mem_failures(), refused + 1);
    EXPECT_EQ(cell_spare_chunks(), 1u);
    EXPECT_NE(cell_alloc(cx, 1992, "test"), nullptr);
    EXPECT_EQ(cell_spare_chunks(), 0u);
  }
  cell_arena_release(&second);
  EXPECT_EQ(cell_spare_chunks(), 3u);

  // No more are kept than the largest arena released held...
  CellArena small;
  fill_chunks(cx, &small, 1);
  EXPECT_EQ(cell_spare_chunks(), 2u);
  CellArena other;
  fill_chunks(cx, &other, 3);  // two kept ones and a new one
  cell_arena_release(&small);
  cell_arena_release(&other);
  EXPECT_EQ(cell_spare_chunks(), 3u);
  // ...and never more than the bound.
  CellArena large;
  fill_chunks(cx, &large, kSpareChunksMax + 2);
  cell_arena_release(&large);
  EXPECT_EQ(cell_spare_chunks(), kSpareChunksMax);
  cell_spare_chunks_release();
  EXPECT_EQ(cell_spare_chunks(), 0u);
}

TEST(ContextTest, CreateFailsCleanly) {
  alloc_testing::fail_at(1);
  EXPECT_EQ(context_create(), nullptr);
  alloc_testing::fail_at(0);
  context_release(nullptr);
  EXPECT_EQ(give_type(nullptr, ValueType::Atom, nullptr, false), nullptr);
}

// value_release and the family hooks.

int g_released = 0;
void count_release(Context *, Value v) {
  ++g_released;
  cell_release(nullptr, v);
}
const char *fixed_name(Context *, Value) {
  return "Setup";
}

TEST_F(CellTest, ValueReleaseByType) {
  value_release(cx, number_new(cx, 5));
  value_release(cx, string_new(cx, "text"));
  ListCell *list = list_new(cx);
  ASSERT_NE(list_append(cx, value_true(), list), nullptr);
  ListCell *end = list->tail;
  value_release(cx, list);  // one cell only
  list_release(cx, end, true, nullptr);
  value_release(cx, nullptr);
  value_release(cx, value_true());
  value_release(cx, give_type(cx, ValueType::Boolean, value_true(), false));

  // A type with nothing registered releases nothing.
  void *record = cell_alloc(cx, 16, "group");
  give_type(cx, ValueType::Group, record, false);
  value_release(cx, record);
  EXPECT_EQ(value_name(cx, record), nullptr);

  value_ops_register(ValueType::Group, count_release, fixed_name);
  EXPECT_STREQ(value_name(cx, record), "Setup");
  g_released = 0;
  value_release(cx, record);
  EXPECT_EQ(g_released, 1);
  value_ops_register(ValueType::Group, nullptr, nullptr);
}

}  // namespace
}  // namespace dadoz
