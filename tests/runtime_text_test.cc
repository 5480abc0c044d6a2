#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/text.h"
#include "support/runtime_fixture.h"

namespace dadoz {
namespace {

TEST(TextTest, EqualNocase) {
  struct Case {
    const char *a;
    const char *b;
    int max;  // -1: no maximum
    bool equal;
  } cases[] = {
      {"Setup", "SETUP", -1, true}, {"Setup", "setupx", -1, false},
      {"abc", "abd", 2, true},      {"abc", "abd", 3, false},
      {"ab", "ab", 100, true},      {"ab", "abc", 100, false},
      {"x", "y", 0, true},          {nullptr, nullptr, 5, true},
      {nullptr, "a", 5, false},     {"a", nullptr, -1, false},
      {"[", "{", -1, false},        {"\xc4", "\xe4", -1, false},  // only A-Z fold
  };
  for (const Case &c : cases) {
    const bool got = c.max < 0 ? text_equal_nocase(c.a, c.b)
                               : text_equal_nocase(c.a, c.b, static_cast<std::uint16_t>(c.max));
    EXPECT_EQ(got, c.equal) << (c.a ? c.a : "(null)") << " vs " << (c.b ? c.b : "(null)");
  }
}

TEST(TextTest, AfterNocase) {
  EXPECT_TRUE(text_after_nocase("b", "A"));
  EXPECT_FALSE(text_after_nocase("A", "b"));
  EXPECT_FALSE(text_after_nocase("abc", "ABC"));
  EXPECT_TRUE(text_after_nocase("abc", "ab"));
  EXPECT_FALSE(text_after_nocase("ab", "abc"));
  EXPECT_TRUE(text_after_nocase("\xe4", "z"));  // bytes compare unsigned
  EXPECT_FALSE(text_after_nocase("_", "Z"));    // "Z" is taken as "z", after "_"
}

int sign(int v) {
  return (v > 0) - (v < 0);
}

// The comparison of texts of known lengths goes a word at a time: it must
// order every pair as the byte-by-byte comparison does, wherever the first
// difference lies, whatever the case, and for a text that is the other's
// prefix.
TEST(TextTest, CompareNocaseWithLengthsAgreesWithTheByteRule) {
  const std::string base = "Abcdefghijklmnopqrstuvwxyz0123";
  const char replacements[] = {'@', '[', '`', '{', 'a', 'Z', '\xc4', '\x7f'};
  for (std::size_t length = 0; length <= base.size(); ++length) {
    const std::string a = base.substr(0, length);
    std::string folded = a;
    for (char &c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::vector<std::string> others = {folded, base.substr(0, length / 2), base};
    for (std::size_t at = 0; at < length; ++at) {
      for (char r : replacements) {
        std::string changed = folded;
        changed[at] = r;
        others.push_back(changed);
      }
      // Two differences, the later one the other way round.
      if (at + 1 < length) {
        std::string swapped = folded;
        std::swap(swapped[at], swapped[at + 1]);
        others.push_back(swapped);
      }
    }
    for (const std::string &b : others) {
      SCOPED_TRACE(a + " vs " + b);
      const int want = sign(text_compare_nocase(a.c_str(), b.c_str()));
      EXPECT_EQ(sign(text_compare_nocase(a.data(), a.size(), b.data(), b.size())), want);
      EXPECT_EQ(sign(text_compare_nocase(b.data(), b.size(), a.data(), a.size())), -want);
    }
  }
}

TEST(TextTest, HashIsTheFoldedShiftedSum) {
  EXPECT_EQ(text_hash_sum("ab"), 97u + (98u << 1));
  EXPECT_EQ(text_hash("AB", 57), 8);
  EXPECT_EQ(text_hash("ab", 57), 8);
  EXPECT_EQ(text_hash(nullptr, 57), 0);
  EXPECT_EQ(text_hash("ab", 0), 0);
  // Position 32 shifts by 0 again; the sum wraps at 32 bits.
  std::string long_text(40, 'a');
  std::uint32_t sum = 0;
  for (int i = 0; i < 40; ++i) sum += 97u << (i % 32);
  EXPECT_EQ(text_hash_sum(long_text.c_str()), sum);
  EXPECT_EQ(text_fold_hash("MixedCase"), text_fold_hash("mixedcase"));
}

// The fold hash reads whole words where it can: at every length each byte
// counts, letter case does not, and nothing after the given length is read
// into it.
TEST(TextTest, FoldHashAtEveryLength) {
  const std::string lower = "abcdefghijklmnopqrstuvwx_0123456789";
  for (std::size_t length = 1; length <= 24; ++length) {
    SCOPED_TRACE(length);
    const std::string text = lower.substr(0, length);
    std::string upper = text;
    for (char &c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::uint32_t hash = text_fold_hash(text.c_str());
    EXPECT_EQ(text_fold_hash(upper.c_str()), hash);
    EXPECT_EQ(text_fold_hash(lower.c_str(), length), hash);
    for (std::size_t at = 0; at < length; ++at) {
      std::string changed = text;
      changed[at] = '#';
      EXPECT_NE(text_fold_hash(changed.c_str()), hash) << "byte " << at;
    }
  }
}

TEST(TextTest, Duplicate) {
  char *copy = text_duplicate("hello");
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy, "hello");
  std::free(copy);  // handed-out texts are freed with the C library
  EXPECT_EQ(text_duplicate(nullptr), nullptr);
  alloc_testing::fail_at(1);
  EXPECT_EQ(text_duplicate("x"), nullptr);
  alloc_testing::fail_at(0);
}

std::vector<std::string> split(const char *text, char sep, bool drop) {
  char **items = nullptr;
  std::uint16_t count = 99;
  EXPECT_TRUE(text_split(text, sep, drop, &items, &count));
  std::vector<std::string> out;
  for (std::uint16_t i = 0; i < count; ++i) out.emplace_back(items[i]);
  if (count == 0) {
    EXPECT_EQ(items, nullptr);
  }
  text_split_free(items, count);
  return out;
}

TEST(TextTest, Split) {
  using V = std::vector<std::string>;
  EXPECT_EQ(split("a,,b", ',', false), (V{"a", "", "b"}));
  EXPECT_EQ(split("a,,b", ',', true), (V{"a", "b"}));
  EXPECT_EQ(split("", ',', false), V{});
  EXPECT_EQ(split(nullptr, ',', false), V{});
  EXPECT_EQ(split(",", ',', false), (V{"", ""}));
  EXPECT_EQ(split(",,", ',', true), V{});
  EXPECT_EQ(split(" x ,y", ',', true), (V{" x ", "y"}));  // nothing trimmed
  EXPECT_EQ(split("abc", ',', false), V{"abc"});
}

TEST(TextTest, SplitRefusesMoreThan65535Items) {
  std::string many(65535, ',');  // 65536 items
  char **items = reinterpret_cast<char **>(1);
  std::uint16_t count = 1;
  EXPECT_FALSE(text_split(many.c_str(), ',', false, &items, &count));
  EXPECT_EQ(items, nullptr);
  EXPECT_EQ(count, 0);
  many.pop_back();  // 65535 items fit
  ASSERT_TRUE(text_split(many.c_str(), ',', false, &items, &count));
  EXPECT_EQ(count, 65535);
  text_split_free(items, count);
  // Dropped empty items do not count.
  ASSERT_TRUE(text_split((many + ",,a").c_str(), ',', true, &items, &count));
  EXPECT_EQ(count, 1);
  text_split_free(items, count);
}

TEST(TextTest, SplitOutOfMemoryLeavesNothing) {
  testing_support::for_each_allocation_failure([](std::uint64_t) {
    char **items = nullptr;
    std::uint16_t count = 0;
    const bool ok = text_split("a,b,c", ',', false, &items, &count);
    if (!ok) {
      EXPECT_EQ(items, nullptr);
      EXPECT_EQ(count, 0);
      return false;
    }
    EXPECT_EQ(count, 3);
    text_split_free(items, count);
    return true;
  });
}

}  // namespace
}  // namespace dadoz
