#include <gtest/gtest.h>

#include <string>

#include "runtime/string_value.h"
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
  EXPECT_EQ(s->spare, nullptr);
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
