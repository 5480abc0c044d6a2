#include <gtest/gtest.h>

#include <string>

#include "runtime/string_value.h"
#include "runtime/word_bytes.h"
#include "support/runtime_fixture.h"

namespace dadoz {
namespace {

using testing_support::for_each_allocation_failure;
using StringTest = testing_support::RuntimeTest;

TEST_F(StringTest, HoldsACopy) {
  char text[] = "Setup";
  String *s = string_new(cx, text);
  ASSERT_NE(s, nullptr);
  text[0] = 'X';
  EXPECT_STREQ(string_text(cx, s), "Setup");
  EXPECT_EQ(string_length(cx, s), 5);
  // Only atoms hold their hash and length.
  EXPECT_EQ(s->hash, 0u);
  EXPECT_EQ(s->length, 0u);
  EXPECT_EQ(type_of(s), ValueType::String);

  String *copy = string_copy(cx, s);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, s);
  EXPECT_NE(copy->text, s->text);
  EXPECT_STREQ(copy->text, "Setup");
  string_release(cx, copy);
  string_release(cx, s);

  EXPECT_EQ(string_text(cx, nullptr), nullptr);
  EXPECT_EQ(string_length(cx, nullptr), 0);
  EXPECT_EQ(string_copy(cx, nullptr), nullptr);
  string_release(cx, nullptr);
}

// The text is copied without a call for short lengths: at every length the
// string holds exactly the bytes given, and the copy writes nothing around
// its destination.
TEST_F(StringTest, CopiesTextsOfEveryLength) {
  std::string source;
  for (int i = 0; i < 80; ++i) source += static_cast<char>('!' + i);
  for (std::size_t length = 0; length <= 70; ++length) {
    String *s = string_new_length(cx, source.data() + 3, length);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(std::string(string_text(cx, s)), source.substr(3, length)) << length;
    string_release(cx, s);

    std::string to(length + 16, '#');
    copy_bytes(to.data() + 8, source.data() + 5, length);
    EXPECT_EQ(to, std::string(8, '#') + source.substr(5, length) + std::string(8, '#')) << length;
  }
}

TEST_F(StringTest, EqualAndAfter) {
  String *a = string_new(cx, "Setup");
  String *b = string_new(cx, "SETUP");
  String *c = string_new(cx, "tools");
  EXPECT_TRUE(string_equal(cx, a, a));
  EXPECT_TRUE(string_equal(cx, a, b));
  EXPECT_FALSE(string_equal(cx, a, c));
  EXPECT_FALSE(string_equal(cx, a, nullptr));
  EXPECT_FALSE(string_equal(cx, nullptr, nullptr));
  EXPECT_TRUE(string_after(cx, c, a));
  EXPECT_FALSE(string_after(cx, a, c));
  EXPECT_FALSE(string_after(cx, a, a));
  EXPECT_FALSE(string_after(cx, a, b));
  EXPECT_FALSE(string_after(cx, c, nullptr));
  for (String *s : {a, b, c}) string_release(cx, s);
}

// A string's text is compared with a text of known length a word at a
// time: at every length it must see case as equal, every other difference,
// a string that ends early or goes on, and nothing of `text` past `length`.
// The strings come from an arena and from the heap (where the address
// sanitizer sees any read past the block).
TEST_F(StringTest, TextEqualsAtEveryLength) {
  const std::string lower = "abcdefghijklmnopqrstuvwxyz0123456789";
  CellArena arena;
  for (const bool in_arena : {false, true}) {
    for (std::size_t length = 0; length <= 26; ++length) {
      SCOPED_TRACE(std::to_string(length) + (in_arena ? " arena" : " heap"));
      const std::string text = lower.substr(0, length);
      std::string upper = text;
      for (char &c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
      String *s = nullptr;
      String *shorter = nullptr;
      String *longer = nullptr;
      {
        CellArenaScope scope(in_arena ? &arena : nullptr);
        s = string_new(cx, upper.c_str());
        shorter = string_new_length(cx, text.c_str(), length == 0 ? 0 : length - 1);
        longer = string_new_length(cx, lower.c_str(), length + 1);
      }
      ASSERT_TRUE(s != nullptr && shorter != nullptr && longer != nullptr);
      // `lower` goes on past `length`: only the first `length` count.
      EXPECT_TRUE(string_text_equals(s, lower.c_str(), length));
      EXPECT_TRUE(string_text_equals(s, text.c_str(), length));
      EXPECT_EQ(string_text_equals(shorter, lower.c_str(), length), length == 0);
      EXPECT_FALSE(string_text_equals(longer, lower.c_str(), length));
      for (std::size_t at = 0; at < length; ++at) {
        std::string changed = text;
        changed[at] = '#';
        EXPECT_FALSE(string_text_equals(s, changed.c_str(), length)) << "byte " << at;
      }
      string_release(cx, s);
      string_release(cx, shorter);
      string_release(cx, longer);
    }
  }
  cell_arena_release(&arena);
}

TEST_F(StringTest, LengthLimit) {
  std::string longest(kStringMaxLength, 'x');
  String *s = string_new(cx, longest.c_str());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(string_length(cx, s), kStringMaxLength);
  string_release(cx, s);
  longest.push_back('x');
  EXPECT_EQ(string_new(cx, longest.c_str()), nullptr);  // refused, not cut
}

TEST_F(StringTest, OutOfMemoryLeavesNothingMade) {
  const int failures = for_each_allocation_failure([&](std::uint64_t) {
    String *s = string_new(cx, "abc");
    if (s == nullptr) return false;
    string_release(cx, s);
    return true;
  });
  EXPECT_EQ(failures, 1);  // the cell and its text are one block
}

}  // namespace
}  // namespace dadoz
