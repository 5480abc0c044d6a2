#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "runtime/alloc.h"
#include "runtime/list.h"
#include "runtime/namespace.h"
#include "runtime/number.h"
#include "runtime/string_value.h"
#include "runtime/text.h"
#include "runtime/value_ops.h"
#include "support/runtime_fixture.h"

namespace dadoz {
namespace {

using testing_support::for_each_allocation_failure;

class NamespaceTest : public testing_support::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    ns = namespace_create(cx, nullptr, kNamespaceBuckets);
    ASSERT_NE(ns, nullptr);
  }
  void TearDown() override {
    release(ns);
    RuntimeTest::TearDown();
  }
  void release(Namespace *n) { namespace_release(cx, n, string_release_value, value_release); }
  String *atom(Namespace *n, const char *text) {
    return namespace_intern(cx, n, string_new(cx, text));
  }
  Namespace *ns = nullptr;
};

TEST_F(NamespaceTest, InternIgnoresCaseAndKeepsTheFirstText) {
  String *a = atom(ns, "Setup");
  String *b = atom(ns, "SETUP");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_STREQ(a->text, "Setup");
  EXPECT_EQ(type_of(a), ValueType::Atom);
  EXPECT_EQ(namespace_find_atom(cx, ns, "setup"), a);
  EXPECT_EQ(namespace_find_atom(cx, ns, "other"), nullptr);
  // Interning the atom itself gives it back untouched.
  EXPECT_EQ(namespace_intern(cx, ns, a), a);
  EXPECT_STREQ(a->text, "Setup");
}

// The record and group indexes take an atom's hash and length from the
// atom: every way of interning sets them, for the text kept (a later
// spelling in another case hashes alike), and a plain string has neither.
TEST_F(NamespaceTest, AtomsHoldTheHashAndLengthOfTheirText) {
  auto holds_its_own = [](const String *a) {
    return a != nullptr && a->hash == text_fold_hash(a->text) && a->length == std::strlen(a->text);
  };
  String *plain = string_new(cx, "Plain");
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->hash, 0u);
  EXPECT_EQ(plain->length, 0u);
  string_release(cx, plain);

  String *a = atom(ns, "Setup");
  EXPECT_TRUE(holds_its_own(a));
  EXPECT_EQ(atom(ns, "SETUP"), a);
  EXPECT_TRUE(holds_its_own(a));

  String *b = namespace_intern_unseen(cx, ns, string_new(cx, "A longer name of 27 letters"));
  EXPECT_TRUE(holds_its_own(b));
  EXPECT_EQ(b->length, 27u);

  const char text[] = "Component7_of_the_group";
  const std::size_t length = std::strlen(text);
  String *c = namespace_intern_unseen(cx, ns, string_new_length(cx, text, length),
                                      text_fold_hash(text, length), length);
  EXPECT_TRUE(holds_its_own(c));
  EXPECT_EQ(namespace_find_atom(cx, ns, "COMPONENT7_OF_THE_GROUP"), c);

  String *empty = atom(ns, "");
  EXPECT_TRUE(holds_its_own(empty));
  EXPECT_EQ(empty->length, 0u);

  // An atom found in a parent is the parent's, with what the parent set.
  Namespace *child = namespace_create(cx, ns, kNamespaceBuckets);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(atom(child, "setup"), a);
  EXPECT_TRUE(holds_its_own(atom(child, "ChildOnly")));
  release(child);
}

// The names met lately are compared with an atom by its length and whole
// words: at every length case is equal, every other byte, a longer or
// shorter text differs, and nothing is read of the text past its length
// (each text given lies at the end of a block of its own, where the address
// sanitizer sees a read past it).
TEST_F(NamespaceTest, AtomTextEqualsAtEveryLength) {
  const std::string lower = "abcdefghijklmnopqrstuvwxyz0123456789";
  auto equals = [](const String *a, const std::string &text) {
    std::unique_ptr<char[]> exact(new char[text.size()]);
    std::memcpy(exact.get(), text.data(), text.size());
    return atom_text_equals(a, exact.get(), text.size());
  };
  for (std::size_t length = 0; length <= 26; ++length) {
    SCOPED_TRACE(length);
    const std::string text = lower.substr(0, length);
    std::string upper = text;
    for (char &c : upper) c = static_cast<char>(c - 32);
    String *a = atom(ns, upper.c_str());
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(equals(a, text));
    EXPECT_TRUE(equals(a, upper));
    // A text that goes on past the length given.
    EXPECT_TRUE(atom_text_equals(a, lower.c_str(), length));
    EXPECT_FALSE(equals(a, lower.substr(0, length + 1)));
    if (length > 0) {
      EXPECT_FALSE(equals(a, text.substr(0, length - 1)));
    }
    for (std::size_t at = 0; at < length; ++at) {
      // Among them another letter in the other case.
      const char next_upper = static_cast<char>((text[at] == 'z' ? 'a' : text[at] + 1) - 32);
      for (char other : {'#', '\x80', next_upper}) {
        std::string changed = text;
        changed[at] = other;
        EXPECT_FALSE(equals(a, changed)) << "byte " << at << " " << int{other};
      }
    }
  }
}

// A name read from a file is found or made in one call: an atom of this
// name space or a parent (in any case) is found, a new one is made here with
// its hash and length, and either is at hand for the next look.
TEST_F(NamespaceTest, InterningATextFindsOrMakesItsAtom) {
  auto intern_text = [&](Namespace *n, const std::string &text) {
    return namespace_intern_text(cx, n, text.data(), text.size(), text_fold_hash(text.c_str()));
  };
  String *made = intern_text(ns, "Component");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(type_of(made), ValueType::Atom);
  EXPECT_EQ(made->hash, text_fold_hash("Component"));
  EXPECT_EQ(made->length, 9u);
  EXPECT_EQ(intern_text(ns, "COMPONENT"), made);
  EXPECT_EQ(atom(ns, "component"), made);
  EXPECT_EQ(namespace_find_atom(cx, ns, "cOMPONENT"), made);

  // Found in the table when another name took its place among those at hand.
  for (int i = 0; i < 2000; ++i) ASSERT_NE(intern_text(ns, "n" + std::to_string(i)), nullptr);
  EXPECT_EQ(intern_text(ns, "Component"), made);
  EXPECT_EQ(intern_text(ns, "N1234"), namespace_find_atom(cx, ns, "n1234"));

  Namespace *child = namespace_create(cx, ns, kNamespaceBuckets);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(intern_text(child, "component"), made);  // the parent's
  String *own = intern_text(child, "ChildName");
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(namespace_find_atom(cx, ns, "ChildName"), nullptr);
  EXPECT_EQ(intern_text(child, "CHILDNAME"), own);
  EXPECT_EQ(own->length, 9u);
  release(child);

  alloc_testing::fail_at(1, true);
  EXPECT_EQ(intern_text(ns, "Refused"), nullptr);
  alloc_testing::fail_at(0);
  EXPECT_EQ(namespace_find_atom(cx, ns, "Refused"), nullptr);
  EXPECT_EQ(namespace_intern_text(cx, nullptr, "x", 1, text_fold_hash("x")), nullptr);
}

TEST_F(NamespaceTest, BindReplacesAndLookupSearchesParents) {
  String *key = atom(ns, "tools");
  Number *first = number_new(cx, 1);
  Number *second = number_new(cx, 2);
  ASSERT_TRUE(namespace_bind(cx, ns, key, first));
  ASSERT_TRUE(namespace_bind(cx, ns, key, second));
  EXPECT_EQ(namespace_lookup(cx, ns, key), second);
  EXPECT_TRUE(namespace_owns(cx, ns, first));  // still owned, released with ns

  int bindings = 0;
  while (namespace_next(cx, ns) != nullptr) ++bindings;
  EXPECT_EQ(bindings, 1);

  Namespace *child = namespace_create(cx, ns, kNamespaceBuckets);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(list_length(cx, ns->children), 1);
  // The child finds the parent's atom and binding.
  EXPECT_EQ(atom(child, "TOOLS"), key);
  EXPECT_EQ(namespace_lookup(cx, child, key), second);
  EXPECT_TRUE(namespace_is_bound(cx, child, key));
  // The parent already owns it: the child does not take it again.
  ASSERT_TRUE(namespace_own(cx, child, second));
  EXPECT_EQ(symtab_count(child->owned), 0u);
  // A binding in the child hides the parent's, only for the child.
  String *local = string_new(cx, "local");
  ASSERT_TRUE(namespace_bind(cx, child, key, local));
  EXPECT_EQ(namespace_lookup(cx, child, key), local);
  EXPECT_EQ(namespace_lookup(cx, ns, key), second);
  String *unbound = atom(child, "unbound");
  EXPECT_EQ(namespace_lookup(cx, child, unbound), nullptr);
  EXPECT_EQ(namespace_lookup(cx, ns, unbound), nullptr);

  release(child);
  EXPECT_EQ(list_length(cx, ns->children), 0);
}

// Each name space keeps its tables' last answers at hand (an expansion asks
// the same for every record): a bind here or in a parent is seen at once,
// and answers for other atoms and texts in between change nothing.
TEST_F(NamespaceTest, RepeatedLookupsSeeEveryNewBinding) {
  String *home = atom(ns, "HOME");
  String *other = atom(ns, "other");
  Number *values[3] = {number_new(cx, 1), number_new(cx, 2), number_new(cx, 3)};
  EXPECT_EQ(namespace_lookup(cx, ns, home), nullptr);
  ASSERT_TRUE(namespace_bind(cx, ns, home, values[0]));
  EXPECT_EQ(namespace_lookup(cx, ns, home), values[0]);
  EXPECT_EQ(namespace_lookup(cx, ns, home), values[0]);
  ASSERT_TRUE(namespace_bind(cx, ns, home, values[1]));
  EXPECT_EQ(namespace_lookup(cx, ns, home), values[1]);

  Namespace *child = namespace_create(cx, ns, kNamespaceBuckets);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(namespace_lookup(cx, child, home), values[1]);
  ASSERT_TRUE(namespace_bind(cx, ns, home, values[2]));
  EXPECT_EQ(namespace_lookup(cx, child, home), values[2]);
  EXPECT_EQ(namespace_lookup(cx, child, other), nullptr);
  EXPECT_EQ(namespace_lookup(cx, child, home), values[2]);
  String *text = string_new(cx, "text");
  ASSERT_TRUE(namespace_bind(cx, child, home, text));
  EXPECT_EQ(namespace_lookup(cx, child, home), text);
  EXPECT_EQ(namespace_lookup(cx, ns, home), values[2]);

  const std::pair<const char *, String *> finds[] = {
      {"home", home}, {"OTHER", other}, {"Home", home},    {"other", other},
      {"HOME", home}, {"hom", nullptr}, {"homes", nullptr}};
  for (const auto &[spelling, expected] : finds) {
    EXPECT_EQ(namespace_find_atom(cx, child, spelling), expected) << spelling;
  }
  release(child);
}

TEST_F(NamespaceTest, IterationGivesBoundValuesInBindingOrder) {
  std::vector<Value> values;
  for (int i = 0; i < 5; ++i) {
    Number *n = number_new(cx, static_cast<std::uint32_t>(i));
    values.push_back(n);
    ASSERT_TRUE(namespace_bind(cx, ns, atom(ns, ("k" + std::to_string(i)).c_str()), n));
  }
  ASSERT_TRUE(namespace_bind(cx, ns, atom(ns, "absent"), nullptr));  // skipped
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<Value> seen;
    while (Value v = namespace_next(cx, ns)) seen.push_back(v);
    EXPECT_EQ(seen, values);
  }
  String *key = nullptr;
  Value value = nullptr;
  ASSERT_TRUE(namespace_next_binding(cx, ns, &key, &value));
  EXPECT_STREQ(key->text, "k0");
  EXPECT_EQ(value, values[0]);
  namespace_rewind(cx, ns);
}

TEST_F(NamespaceTest, ReleaseFreesOwnedValuesByTypeOnce) {
  // A list owned cell by cell, as the readers own it.
  ListCell *list = list_new(cx);
  String *s1 = string_new(cx, "a");
  ASSERT_NE(list_append(cx, s1, list), nullptr);
  ASSERT_TRUE(namespace_bind(cx, ns, atom(ns, "list"), list));
  ASSERT_TRUE(namespace_own(cx, ns, list->tail));
  ASSERT_TRUE(namespace_own(cx, ns, s1));
  ASSERT_TRUE(namespace_own(cx, ns, s1));  // once only
  ASSERT_TRUE(namespace_own(cx, ns, value_true()));
  EXPECT_EQ(symtab_count(ns->owned), 3u);
  // TearDown releases: each cell, the string, the atoms; the leak checker
  // and the address checker see every block go exactly once.
}

TEST_F(NamespaceTest, ChildrenOutlivingTheirParentAreDetached) {
  Namespace *parent = namespace_create(cx, nullptr, 7);
  Namespace *child = namespace_create(cx, parent, 7);
  release(parent);
  EXPECT_EQ(child->parent, nullptr);
  release(child);
}

TEST_F(NamespaceTest, OutOfMemory) {
  for_each_allocation_failure([&](std::uint64_t) {
    Namespace *n = namespace_create(cx, ns, 57);
    if (n == nullptr) {
      EXPECT_EQ(list_length(cx, ns->children), 0);
      return false;
    }
    release(n);
    return true;
  });

  // Interning: a failure gives nothing and has released the string.
  for (int i = 0; i < 20; ++i) {
    const std::string text = "atom" + std::to_string(i);
    for_each_allocation_failure([&](std::uint64_t) {
      String *s = string_new(cx, text.c_str());
      if (s == nullptr) return false;
      return namespace_intern(cx, ns, s) != nullptr;
    });
  }
  EXPECT_EQ(symtab_count(ns->atoms), 20u);

  // Binding: a failure leaves the value with the caller and nothing changed.
  String *key = atom(ns, "bound");
  for_each_allocation_failure([&](std::uint64_t) {
    Number *n = number_new(cx, 9);
    if (n == nullptr) return false;
    if (!namespace_bind(cx, ns, key, n)) {
      EXPECT_FALSE(namespace_owns(cx, ns, n));
      EXPECT_FALSE(namespace_is_bound(cx, ns, key));
      number_release(cx, n);
      return false;
    }
    return true;
  });
  EXPECT_NE(namespace_lookup(cx, ns, key), nullptr);
}

TEST_F(NamespaceTest, MissingArgumentsDoNothing) {
  EXPECT_EQ(namespace_create(nullptr, nullptr, 57), nullptr);
  String *s = string_new(cx, "kept");
  EXPECT_EQ(namespace_intern(cx, nullptr, s), nullptr);
  string_release(cx, s);  // still the caller's
  EXPECT_EQ(namespace_lookup(cx, nullptr, nullptr), nullptr);
  EXPECT_FALSE(namespace_bind(cx, ns, nullptr, nullptr));
  EXPECT_EQ(namespace_next(cx, nullptr), nullptr);
  namespace_release(cx, nullptr, nullptr, nullptr);
}

}  // namespace
}  // namespace dadoz
