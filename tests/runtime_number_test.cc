/*
 * Checks how unsigned 32-bit numbers are read from text with an optional K or M suffix, written
 * back as decimal digits, and added. The parsing cases need no context, so they run as plain
 * tests; the others take `cx` from the fixture and give the numbers they make back with
 * number_release. Results past 4294967295 must be refused, not wrapped.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "runtime/number.h"
#include "support/runtime_fixture.h"

namespace dadoz {
namespace {

using NumberTest = testing_support::RuntimeTest;

TEST(NumberParseTest, Texts) {
  struct Case {
    const char *text;
    bool ok;
    // Compared only when `ok` is true. The largest K case is 4194303 * 1024 = 4294966272, and one
    // K more would be exactly 2^32.
    std::uint32_t value;
  } cases[] = {
      {" 12 ", true, 12},
      {"3K", true, 3072},
      {"3k", true, 3072},
      {"2m", true, 2u << 20},
      {"2M  ", true, 2u << 20},
      {"12 K", false, 0},
      {"1K2", false, 0},
      {"1KK", false, 0},
      {"", true, 0},
      {"   ", true, 0},
      {"0", true, 0},
      {"4294967295", true, 4294967295u},
      {"4294967296", false, 0},
      {"99999999999999999999", false, 0},
      {"4194304K", false, 0},  // 2^32 after the suffix
      {"4194303K", true, 4194303u * 1024},
      {"4096M", false, 0},
      {"4095M", true, 4095u << 20},
      {"-1", false, 0},
      {"+1", false, 0},
      {"1 2", false, 0},
      {"K", true, 0},  // no digits read as 0, times 1024
      {" m ", true, 0},
      {"K1", false, 0},
      {"x", false, 0},
      {"\t1", false, 0},  // only spaces are skipped
      {"12a", false, 0},
  };
  for (const Case &c : cases) {
    // No accepted case expects 77, so a refused text must leave the output untouched, while an
    // empty text must really write 0.
    std::uint32_t value = 77;
    EXPECT_EQ(number_parse(c.text, &value), c.ok) << '"' << c.text << '"';
    EXPECT_EQ(value, c.ok ? c.value : 77u) << '"' << c.text << '"';
  }
  std::uint32_t value = 0;
  // A null text is refused, unlike an empty one, which reads as 0.
  EXPECT_FALSE(number_parse(nullptr, &value));
}

TEST_F(NumberTest, FromTextAndToText) {
  Number *n = number_from_text(cx, "4294967295");
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(type_of(n), ValueType::Number);
  char buffer[kNumberTextSize];
  // The returned length leaves out the terminating null: ten digits here, the most a 32-bit value
  // can take.
  EXPECT_EQ(number_to_text(n, buffer), 10);
  EXPECT_STREQ(buffer, "4294967295");
  number_release(cx, n);

  n = number_new(cx, 0);
  EXPECT_EQ(number_to_text(n, buffer), 1);
  EXPECT_STREQ(buffer, "0");
  EXPECT_TRUE(number_is_zero(cx, n));
  number_release(cx, n);
  EXPECT_FALSE(number_is_zero(cx, nullptr));

  EXPECT_EQ(number_from_text(cx, "12 K"), nullptr);
  // The buffer still holds "0" from above, so a null number must overwrite it with an empty text.
  EXPECT_EQ(number_to_text(nullptr, buffer), 0);
  EXPECT_STREQ(buffer, "");
}

// Every digit count, at both of its ends and in between, written as the C
// library writes it; the length alone is the same count.
TEST_F(NumberTest, TextOfEveryDigitCount) {
  std::vector<std::uint32_t> values = {4294967295u, 4294967290u, 1000000001u, 305419896u};
  for (std::uint64_t ten = 1; ten <= 1000000000u; ten *= 10) {
    for (std::uint64_t v : {ten - 1, ten, ten + 1, ten * 5 + 7}) {
      // At ten = 1000000000, ten * 5 + 7 is 5000000007; the 64-bit arithmetic keeps it whole so
      // that it is dropped here instead of wrapping.
      if (v <= UINT32_MAX) values.push_back(static_cast<std::uint32_t>(v));
    }
  }
  for (std::uint32_t v : values) {
    Number *n = number_new(cx, v);
    ASSERT_NE(n, nullptr);
    char buffer[kNumberTextSize];
    char want[16];
    const int length = std::snprintf(want, sizeof want, "%u", v);
    EXPECT_EQ(number_to_text(n, buffer), length) << v;
    EXPECT_STREQ(buffer, want);
    EXPECT_EQ(number_text_length(n), length) << v;
    number_release(cx, n);
  }
  EXPECT_EQ(number_text_length(nullptr), 0);
}

TEST_F(NumberTest, AddRefusesOverflow) {
  Number *max = number_new(cx, 4294967295u);
  Number *one = number_new(cx, 1);
  Number *half = number_new(cx, 2147483647u);
  Number *big_half = number_new(cx, 2147483648u);
  EXPECT_EQ(number_add(cx, max, one), nullptr);
  // The sum is exactly 2^32, which would wrap to 0; 2147483647 twice gives 4294967294 and still
  // fits.
  EXPECT_EQ(number_add(cx, big_half, big_half), nullptr);
  Number *twice = number_add(cx, half, half);
  ASSERT_NE(twice, nullptr);
  EXPECT_EQ(twice->value, 4294967294u);
  EXPECT_NE(twice, half);  // a new number
  EXPECT_EQ(number_add(cx, one, nullptr), nullptr);
  // Adding leaves the operands with the caller, so they are released here along with the sum.
  for (Number *n : {max, one, half, big_half, twice}) number_release(cx, n);
}

TEST_F(NumberTest, OutOfMemoryGivesNothing) {
  alloc_testing::fail_at(1);
  EXPECT_EQ(number_from_text(cx, "5"), nullptr);
  alloc_testing::fail_at(1);
  // The operand lives on the stack, so the armed failure is left for the allocation of the sum.
  Number a{1};
  EXPECT_EQ(number_add(cx, &a, &a), nullptr);
}

}  // namespace
}  // namespace dadoz
