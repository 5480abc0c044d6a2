// Expanding %NAME% references by the values bound in a name space.
#include <gtest/gtest.h>

#include <string>

#include "runtime/alloc.h"
#include "syntax/expand.h"
#include "syntax_test_files.h"

namespace dadoz {
namespace {

using testing::Runtime;

// Checks reference expansion by running short texts through expand_references against one set of
// bindings and comparing return code and output. The constructor binds a name for each kind of
// value, along with typed nulls and a plain null, and each test gets a fresh fixture, so names
// bound or interned in one never reach another. Most tests go through expand(), which also checks
// for writes past the end; the parent name space and out-of-memory tests call the function
// directly with a buffer of their own.
class ExpandTest : public ::testing::Test {
 protected:
  ExpandTest() {
    bind("HOME", string_new(rt_.context, "C:\\ZANTOR"));
    bind("PCT", string_new(rt_.context, "50%X%"));
    // The largest 32-bit unsigned value; formatting it as signed would give -1 instead of
    // 4294967295.
    bind("N", number_new(rt_.context, 4294967295u));
    bind("YES", give_type(rt_.context, ValueType::Boolean, value_true(), true));
    bind("NO", give_type(rt_.context, ValueType::Boolean, nullptr, true));
    // A null without a type counts as unbound, so %NONE% is written back, while the typed nulls
    // around it expand to false or to a marker such as %SGVD%.
    bind("NONE", nullptr);
    bind("NOSTR", give_type(rt_.context, ValueType::String, nullptr, true));
    bind("NONUM", give_type(rt_.context, ValueType::Number, nullptr, true));
    bind("NOATOM", give_type(rt_.context, ValueType::Atom, nullptr, true));
    // An atom of another table, boxed with its type (an atom bound in its
    // own name space would be released twice).
    setup_ = string_new(rt_.context, "Setup");
    bind("A", give_type(rt_.context, ValueType::Atom, setup_, true));
    list_ = list_new(rt_.context);
    // The returned value is dropped and list_ itself is bound, so the type has to end up on this
    // very cell.
    give_type(rt_.context, ValueType::List, list_, false);
    bind("L", list_);
  }

  // The body runs before the members are destroyed, so the context in rt_ is still there for this
  // release.
  ~ExpandTest() override { string_release(rt_.context, setup_); }

  // ASSERT_TRUE needs a function returning void and leaves only this one; the caller carries on.
  void bind(const char *name, Value value) {
    String *atom = namespace_intern(rt_.context, rt_.names, string_new(rt_.context, name));
    ASSERT_TRUE(namespace_bind(rt_.context, rt_.names, atom, value));
  }

  // The code and the output of expanding `text` under `limit`.
  std::pair<std::int32_t, std::string> expand(const std::string &text, std::uint16_t limit = 1024) {
    // Room for limit + 1 characters and the terminating zero, then 16 guard bytes whose filler
    // must survive.
    std::string out(limit + 2u + 16u, '\x7f');
    std::int32_t rc = expand_references(rt_.context, rt_.names, text.c_str(), out.data(), limit);
    // Nothing is written past limit + 2 characters.
    for (std::size_t i = limit + 2u; i < out.size(); ++i) EXPECT_EQ(out[i], '\x7f');
    return {rc, std::string(out.c_str())};
  }

  Runtime rt_;
  ListCell *list_ = nullptr;
  String *setup_ = nullptr;
};

TEST_F(ExpandTest, Replacements) {
  // Code 0 is a full expansion and 3 a text ending in a lone "%". In "%%HOME%" the first two signs
  // give "%", HOME is plain text, and the last sign has nothing after it.
  struct Case {
    const char *text;
    std::int32_t rc;
    const char *out;
  } cases[] = {
      {"", 0, ""},
      {"plain text", 0, "plain text"},
      {"100%%", 0, "100%"},
      {"%%%%", 0, "%%"},
      {"50%", 3, "50"},
      {"%", 3, ""},
      {"%HOME%\\BIN", 0, "C:\\ZANTOR\\BIN"},
      {"%home%", 0, "C:\\ZANTOR"},
      {"%NOPE% x", 0, "%NOPE% x"},
      {"%NONE%", 0, "%NONE%"},
      {"%PCT%", 0, "50%X%"},  // not scanned again
      {"%N%", 0, "4294967295"},
      {"%YES%/%NO%", 0, "true/false"},
      {"%A%", 0, "'Setup"},
      {"%L%", 0, "LIST"},
      {"%NOSTR%", 0, "%SGVD%"},
      {"%NONUM%", 0, "%NMVD%"},
      {"%NOATOM%", 0, "%AMVD%"},
      {"a%X", 0, "a%%"},
      {"a%HOME", 0, "a%%"},
      {"%%HOME%", 3, "%HOME"},
      {"%HOME%%N%", 0, "C:\\ZANTOR4294967295"},
  };
  for (const Case &c : cases) {
    auto [rc, out] = expand(c.text);
    EXPECT_EQ(rc, c.rc) << c.text;
    EXPECT_EQ(out, c.out) << c.text;
  }
}

TEST_F(ExpandTest, EveryNameIsInterned) {
  expand("%Fresh% and the unclosed %tail");
  EXPECT_NE(namespace_find_atom(rt_.context, rt_.names, "FRESH"), nullptr);
  EXPECT_EQ(namespace_find_atom(rt_.context, rt_.names, "tail"), nullptr);
  // The unclosed "%tail" was looked up as the empty name, which is interned in its place.
  EXPECT_NE(namespace_find_atom(rt_.context, rt_.names, ""), nullptr);
}

TEST_F(ExpandTest, EmptyNameBoundToAString) {
  bind("", string_new(rt_.context, "E"));
  // The unclosed X is dropped, and the value of the empty name replaces it.
  EXPECT_EQ(expand("a%X"), std::make_pair(0, std::string("aE")));
}

TEST_F(ExpandTest, NamesFromTheParentNameSpace) {
  Namespace *child = namespace_create(rt_.context, rt_.names, kNamespaceBuckets);
  char out[64];
  EXPECT_EQ(expand_references(rt_.context, child, "%HOME%", out, 60), 0);
  EXPECT_STREQ(out, "C:\\ZANTOR");
  namespace_release(rt_.context, child, string_release_value, value_release);
}

TEST_F(ExpandTest, Limits) {
  // The output holds limit + 1 characters at most.
  const std::string fits(1025, 'x');
  EXPECT_EQ(expand(fits), std::make_pair(0, fits));
  auto [rc, out] = expand(fits + "y");
  EXPECT_EQ(rc, 4);
  EXPECT_EQ(out, fits);
  // A replacement that would go beyond.
  bind("BIG", string_new(rt_.context, std::string(20, 'b').c_str()));
  // 1005 + 20 characters make exactly 1025; one more x is refused.
  EXPECT_EQ(expand(std::string(1005, 'x') + "%BIG%").first, 0);
  EXPECT_EQ(expand(std::string(1006, 'x') + "%BIG%").first, 4);
  // "%%" at the edge, an unbound name written back, a long name.
  EXPECT_EQ(expand(std::string(1025, 'x') + "%%").first, 4);
  // The name goes back with both signs, six characters: 1019 + 6 = 1025 fits, 1020 + 6 does not.
  EXPECT_EQ(expand(std::string(1019, 'x') + "%NOPE%").first, 0);
  EXPECT_EQ(expand(std::string(1020, 'x') + "%NOPE%").first, 4);
  EXPECT_EQ(expand("%" + std::string(2000, 'n') + "%").first, 4);
  // A name without its closing "%" is collected too before it counts as
  // the empty name.
  EXPECT_EQ(expand("a%" + std::string(1024, 'n')), std::make_pair(0, std::string("a%%")));
  EXPECT_EQ(expand("a%" + std::string(1025, 'n')), std::make_pair(4, std::string("a")));
  // Small limits.
  EXPECT_EQ(expand("ab", 1), std::make_pair(0, std::string("ab")));
  EXPECT_EQ(expand("abc", 1).first, 4);
  // Ten digits cannot fit where limit 0 leaves room for one character.
  EXPECT_EQ(expand("%N%", 0).first, 4);
}

TEST_F(ExpandTest, OutOfMemory) {
  // Refuses a later allocation on each run, and stops at the first run that finishes before
  // reaching the n-th.
  for (std::uint64_t n = 1; n < 10; ++n) {
    char out[64];
    alloc_testing::fail_at(n);
    std::int32_t rc = expand_references(rt_.context, rt_.names, "%new_name%", out, 60);
    bool failed = alloc_testing::failed();
    alloc_testing::fail_at(0);
    if (!failed) {
      EXPECT_EQ(rc, 0);
      break;
    }
    EXPECT_EQ(rc, 5);
  }
}

}  // namespace
}  // namespace dadoz
