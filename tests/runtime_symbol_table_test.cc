#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "runtime/alloc.h"
#include "runtime/string_value.h"
#include "runtime/symbol_table.h"
#include "runtime/text.h"
#include "support/runtime_fixture.h"

namespace dadoz {
namespace {

using testing_support::for_each_allocation_failure;

class SymbolTableTest : public testing_support::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    table = symtab_create(cx, 7);
    ASSERT_NE(table, nullptr);
  }
  void TearDown() override {
    symtab_release(cx, table, string_release_value);
    RuntimeTest::TearDown();
  }
  Value intern(const char *text) {
    return symtab_intern(cx, table, string_new(cx, text), string_hash_value, string_equal_value,
                         string_release_value);
  }
  SymbolTable *table = nullptr;
};

TEST_F(SymbolTableTest, InternKeepsTheFirstText) {
  Value a = intern("Setup");
  Value b = intern("SETUP");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_STREQ(string_text(cx, static_cast<String *>(a)), "Setup");
  EXPECT_NE(intern("setup2"), a);
  EXPECT_EQ(symtab_count(table), 2u);
  // The duplicate was released (the leak checker would see it otherwise).
}

TEST_F(SymbolTableTest, PutReplacesTheValueAndReleasesTheNewKey) {
  String *k1 = string_new(cx, "key");
  String *k2 = string_new(cx, "KEY");
  int v1 = 0, v2 = 0;
  EXPECT_TRUE(
      symtab_put(cx, table, k1, &v1, string_hash_value, string_equal_value, string_release_value));
  EXPECT_TRUE(symtab_put(cx, table, k2, &v2, string_hash_value, string_equal_value,
                         string_release_value));  // k2 is released
  EXPECT_EQ(symtab_count(table), 1u);
  String probe{const_cast<char *>("Key"), 0, 0};
  EXPECT_EQ(
      symtab_find(cx, table, &probe, string_hash_value, string_equal_value, SymtabField::Value),
      &v2);
  EXPECT_EQ(symtab_find(cx, table, &probe, string_hash_value, string_equal_value, SymtabField::Key),
            k1);
  // Putting the stored key itself again does not release it.
  EXPECT_TRUE(
      symtab_put(cx, table, k1, &v1, string_hash_value, string_equal_value, string_release_value));
  EXPECT_STREQ(k1->text, "key");
}

TEST_F(SymbolTableTest, IterationVisitsEachEntryOncePerPassAndRewinds) {
  // Empty: nothing at once, and again at the next call.
  EXPECT_EQ(symtab_next(cx, table, SymtabField::Key), nullptr);
  EXPECT_EQ(symtab_next(cx, table, SymtabField::Key), nullptr);

  std::vector<std::string> texts;
  for (int i = 0; i < 100; ++i) texts.push_back("name" + std::to_string(i));
  for (const std::string &t : texts) ASSERT_NE(intern(t.c_str()), nullptr);
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<std::string> seen;
    while (Value k = symtab_next(cx, table, SymtabField::Key)) {
      seen.emplace_back(static_cast<String *>(k)->text);
    }
    EXPECT_EQ(seen, texts) << "pass " << pass;  // in the order first stored
  }
  // A rewind in the middle starts over.
  symtab_next(cx, table, SymtabField::Key);
  symtab_rewind(cx, table);
  EXPECT_STREQ(static_cast<String *>(symtab_next(cx, table, SymtabField::Key))->text, "name0");
}

TEST_F(SymbolTableTest, NextSkipsNullValuesAndSeesEntriesAddedDuringAPass) {
  SymbolTable *ids = symtab_create(cx, 7);
  int a = 0, b = 0, c = 0;
  symtab_put(cx, ids, &a, nullptr, symtab_hash_identity, symtab_equal_identity, nullptr);
  symtab_put(cx, ids, &b, &b, symtab_hash_identity, symtab_equal_identity, nullptr);
  EXPECT_EQ(symtab_next(cx, ids, SymtabField::Value), &b);
  symtab_put(cx, ids, &c, &c, symtab_hash_identity, symtab_equal_identity, nullptr);
  EXPECT_EQ(symtab_next(cx, ids, SymtabField::Value), &c);
  EXPECT_EQ(symtab_next(cx, ids, SymtabField::Value), nullptr);
  EXPECT_EQ(symtab_next(cx, ids, SymtabField::Key), &a);
  // Removing the entry last delivered keeps the pass going.
  EXPECT_EQ(symtab_remove(cx, ids, &a, symtab_hash_identity, symtab_equal_identity), &a);
  EXPECT_EQ(symtab_next(cx, ids, SymtabField::Key), &b);
  EXPECT_EQ(symtab_remove(cx, ids, &a, symtab_hash_identity, symtab_equal_identity), nullptr);
  EXPECT_FALSE(symtab_contains(cx, ids, &a, symtab_hash_identity, symtab_equal_identity));
  symtab_release(cx, ids, nullptr);
}

TEST_F(SymbolTableTest, GrowsAndFindsEverythingAtLargeSizes) {
  // 70000 identity keys in a table created with 7 buckets.
  SymbolTable *ids = symtab_create(cx, 7);
  std::vector<int> keys(70000);
  for (int &k : keys) {
    ASSERT_TRUE(symtab_put(cx, ids, &k, &k, symtab_hash_identity, symtab_equal_identity, nullptr));
  }
  EXPECT_EQ(symtab_count(ids), keys.size());
  for (int &k : keys) {
    ASSERT_EQ(
        symtab_find(cx, ids, &k, symtab_hash_identity, symtab_equal_identity, SymtabField::Value),
        &k);
  }
  std::set<Value> seen;
  while (Value v = symtab_next(cx, ids, SymtabField::Value)) seen.insert(v);
  EXPECT_EQ(seen.size(), keys.size());
  symtab_release(cx, ids, nullptr);
}

// Room made ahead takes the storing of that many entries without another
// allocation, keeps what the table holds (in order, dead entries dropped),
// and a refusal leaves the table as it was. Small reservations (down to 0
// and 1) must leave a table that still grows.
TEST_F(SymbolTableTest, ReservedRoomTakesThatManyEntriesWithoutGrowing) {
  for (const std::size_t room :
       {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{500}}) {
    SCOPED_TRACE(room);
    // Reserved while empty.
    SymbolTable *fresh = symtab_create(cx, 1);
    ASSERT_TRUE(fresh != nullptr && symtab_reserve(fresh, room));
    std::vector<int> few(20);
    for (int &k : few) {
      ASSERT_TRUE(
          symtab_put(cx, fresh, &k, &k, symtab_hash_identity, symtab_equal_identity, nullptr));
    }
    EXPECT_EQ(symtab_count(fresh), few.size());
    symtab_release(cx, fresh, nullptr);
    // Reserved with entries in, one of them removed.
    SymbolTable *ids = symtab_create(cx, 1);
    ASSERT_NE(ids, nullptr);
    std::vector<int> keys(600);
    for (int i = 0; i < 5; ++i) {
      ASSERT_TRUE(symtab_put(cx, ids, &keys[i], &keys[i], symtab_hash_identity,
                             symtab_equal_identity, nullptr));
    }
    ASSERT_NE(symtab_remove(cx, ids, &keys[1], symtab_hash_identity, symtab_equal_identity),
              nullptr);
    alloc_testing::fail_at(1);
    EXPECT_FALSE(room > 8 && symtab_reserve(ids, room));  // refused: nothing changes
    alloc_testing::fail_at(0);
    EXPECT_EQ(symtab_count(ids), 4u);
    ASSERT_TRUE(symtab_reserve(ids, room));
    const std::uint64_t calls = alloc_testing::count();
    for (std::size_t i = 5; i < keys.size(); ++i) {
      ASSERT_TRUE(symtab_put(cx, ids, &keys[i], &keys[i], symtab_hash_identity,
                             symtab_equal_identity, nullptr));
      if (i + 1 == room) {
        EXPECT_EQ(alloc_testing::count(), calls);
      }
    }
    EXPECT_EQ(symtab_count(ids), keys.size() - 1);
    std::vector<Value> order;
    while (Value v = symtab_next(cx, ids, SymtabField::Value)) order.push_back(v);
    ASSERT_EQ(order.size(), keys.size() - 1);
    EXPECT_EQ(order[0], &keys[0]);
    EXPECT_EQ(order[1], &keys[2]);
    EXPECT_EQ(order.back(), &keys.back());
    symtab_release(cx, ids, nullptr);
  }
}

TEST_F(SymbolTableTest, RemovingAndStoringInTurnKeepsOrderAndAPassInPlace) {
  // Removed entries are cleared away while later ones are stored; the
  // storing order and a pass in progress must survive that.
  SymbolTable *ids = symtab_create(cx, 7);
  std::vector<int> keys(3000);
  auto put = [&](int &k) {
    return symtab_put(cx, ids, &k, &k, symtab_hash_identity, symtab_equal_identity, nullptr);
  };
  auto remove = [&](int &k) {
    return symtab_remove(cx, ids, &k, symtab_hash_identity, symtab_equal_identity);
  };
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(put(keys[i]));
  for (int i = 0; i < 50; ++i) ASSERT_EQ(symtab_next(cx, ids, SymtabField::Value), &keys[i]);
  // Every entry but the multiples of ten goes, the one last delivered too.
  for (int i = 0; i < 100; ++i) {
    if (i % 10 != 0) {
      ASSERT_EQ(remove(keys[i]), &keys[i]);
    }
  }
  for (int i = 100; i < 3000; ++i) ASSERT_TRUE(put(keys[i]));
  // Storing a removed key again puts it last.
  ASSERT_TRUE(put(keys[7]));
  std::vector<Value> rest;
  while (Value v = symtab_next(cx, ids, SymtabField::Value)) rest.push_back(v);
  std::vector<Value> expected;
  for (int i = 50; i < 100; i += 10) expected.push_back(&keys[i]);
  for (int i = 100; i < 3000; ++i) expected.push_back(&keys[i]);
  expected.push_back(&keys[7]);
  EXPECT_EQ(rest, expected);
  EXPECT_EQ(symtab_count(ids), 10u + 2900u + 1u);
  for (int i = 0; i < 100; ++i) {
    const bool kept = i % 10 == 0 || i == 7;
    EXPECT_EQ(symtab_contains(cx, ids, &keys[i], symtab_hash_identity, symtab_equal_identity),
              kept);
  }
  symtab_release(cx, ids, nullptr);
}

TEST_F(SymbolTableTest, OutOfMemoryLeavesTheTableUnchanged) {
  ASSERT_NE(intern("existing"), nullptr);
  int runs = 0;
  // Fill far enough that the table grows during one of the attempts.
  for (int i = 0; i < 12; ++i) {
    const std::string text = "entry" + std::to_string(i);
    runs += for_each_allocation_failure([&](std::uint64_t) {
      const std::size_t before = symtab_count(table);
      String *key = string_new(cx, text.c_str());
      if (key == nullptr) return false;
      Value got = symtab_intern(cx, table, key, string_hash_value, string_equal_value,
                                string_release_value);
      if (got == nullptr) {  // the key was released by the table
        EXPECT_EQ(symtab_count(table), before);
        return false;
      }
      return true;
    });
  }
  EXPECT_GT(runs, 0);
  EXPECT_EQ(symtab_count(table), 13u);
  for (int i = 0; i < 12; ++i) {
    std::string upper = "ENTRY" + std::to_string(i);
    String probe{upper.data(), 0, 0};
    EXPECT_NE(
        symtab_find(cx, table, &probe, string_hash_value, string_equal_value, SymtabField::Key),
        nullptr);
  }
  alloc_testing::fail_at(1, true);
  EXPECT_EQ(symtab_create(cx, 57), nullptr);
  alloc_testing::fail_at(2);
  EXPECT_EQ(symtab_create(cx, 57), nullptr);  // bucket array refused
}

// A key known to be new (a name space's atom, just looked for) is stored
// without a search: it is found and iterated as an interned one, through
// growth and in the places of removed entries, and a refused one is
// released with the table unchanged.
TEST_F(SymbolTableTest, AddingAKeyKnownToBeNewStoresItAsInterningDoes) {
  auto add = [&](const std::string &text) {
    String *key = string_new(cx, text.c_str());
    return key == nullptr
               ? nullptr
               : symtab_add_hashed(cx, table, key, string_hash_value(key), string_release_value);
  };
  std::vector<Value> added;
  for (int i = 0; i < 300; ++i) {
    Value key = add("Added" + std::to_string(i));
    ASSERT_NE(key, nullptr);
    added.push_back(key);
  }
  // Keys removed and added again take the places the removals left.
  for (int i = 0; i < 300; i += 3) {
    String probe{const_cast<char *>(static_cast<String *>(added[i])->text), 0, 0};
    ASSERT_EQ(symtab_remove(cx, table, &probe, string_hash_value, string_equal_value), added[i]);
    string_release(cx, static_cast<String *>(added[i]));
    added[i] = add("Again" + std::to_string(i));
    ASSERT_NE(added[i], nullptr);
  }
  EXPECT_EQ(symtab_count(table), 300u);
  for (Value key : added) {
    const char *text = static_cast<String *>(key)->text;
    std::string upper = text;
    for (char &c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(symtab_find_text(cx, table, text_fold_hash(upper.c_str()), upper.c_str(),
                               upper.size(), SymtabField::Value),
              key)
        << text;
    EXPECT_EQ(intern(upper.c_str()), key) << text;  // the new key released
  }
  std::set<Value> iterated;
  while (Value key = symtab_next(cx, table, SymtabField::Key)) iterated.insert(key);
  EXPECT_EQ(iterated, std::set<Value>(added.begin(), added.end()));

  // Enough more keys for the table to grow during some of the attempts.
  int refused = 0;
  for (int i = 0; i < 300; ++i) {
    const std::string text = "Late" + std::to_string(i);
    for_each_allocation_failure([&](std::uint64_t) {
      const std::size_t before = symtab_count(table);
      String *key = string_new(cx, text.c_str());
      if (key == nullptr) return false;
      if (symtab_add_hashed(cx, table, key, string_hash_value(key), string_release_value) ==
          nullptr) {
        EXPECT_EQ(symtab_count(table), before);
        ++refused;
        return false;
      }
      return true;
    });
  }
  EXPECT_GT(refused, 0);
  EXPECT_EQ(symtab_count(table), 600u);
  EXPECT_EQ(symtab_add_hashed(cx, table, nullptr, 0, string_release_value), nullptr);
}

// A text is found, or made into a new string and stored, in one search: an
// equal text in any case finds the stored value, a new one is stored once
// (in the place a removed entry left too, and while the table grows), and
// a refused one leaves the table unchanged.
TEST_F(SymbolTableTest, InterningATextFindsItOrStoresANewString) {
  auto intern_text = [&](const std::string &text, bool *made) {
    return symtab_intern_text(cx, table, text_fold_hash(text.c_str()), text.c_str(), text.size(),
                              made);
  };
  bool made = false;
  Value first = intern_text("Setup", &made);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(made);
  EXPECT_STREQ(static_cast<String *>(first)->text, "Setup");
  EXPECT_EQ(intern_text("SETUP", &made), first);
  EXPECT_FALSE(made);
  EXPECT_EQ(intern("setup"), first);

  // In a table whose keys all hash alike, so that they share one probe run
  // with the places of removed entries in it.
  SymbolTable *alike = symtab_create(cx, 7);
  ASSERT_NE(alike, nullptr);
  const SymtabHashFn zero = [](const void *) -> std::uint32_t { return 0; };
  auto intern_alike = [&](const std::string &text, bool *fresh) {
    return symtab_intern_text(cx, alike, 0, text.c_str(), text.size(), fresh);
  };
  std::vector<Value> texts;
  for (int i = 0; i < 40; ++i) {
    texts.push_back(intern_alike("T" + std::to_string(i), &made));
    ASSERT_TRUE(texts.back() != nullptr && made);
  }
  for (int i = 0; i < 40; i += 4) {
    ASSERT_EQ(symtab_remove(cx, alike, texts[i], zero, string_equal_value), texts[i]);
    string_release(cx, static_cast<String *>(texts[i]));
  }
  // Last first, so that a key's search passes the places removed before it.
  for (int i = 39; i >= 0; --i) {
    const std::string lower = "t" + std::to_string(i);
    Value again = intern_alike(lower, &made);
    EXPECT_EQ(made, i % 4 == 0) << i;
    if (i % 4 == 0) {
      EXPECT_STREQ(static_cast<String *>(again)->text, lower.c_str());
      texts[i] = again;
    } else {
      EXPECT_EQ(again, texts[i]) << i;
    }
  }
  EXPECT_EQ(symtab_count(alike), 40u);
  std::set<Value> iterated;
  while (Value key = symtab_next(cx, alike, SymtabField::Key)) iterated.insert(key);
  EXPECT_EQ(iterated, std::set<Value>(texts.begin(), texts.end()));
  symtab_release(cx, alike, string_release_value);

  int refused = 0;
  for (int i = 0; i < 600; ++i) {
    const std::string text = "Late" + std::to_string(i);
    for_each_allocation_failure([&](std::uint64_t) {
      const std::size_t before = symtab_count(table);
      Value got = intern_text(text, &made);
      if (got == nullptr) {
        EXPECT_FALSE(made);
        EXPECT_EQ(symtab_count(table), before);
        ++refused;
        return false;
      }
      return true;
    });
  }
  EXPECT_GT(refused, 600);  // the string each time, and the table's growth
  EXPECT_EQ(symtab_count(table), 601u);
  EXPECT_EQ(symtab_intern_text(cx, nullptr, 0, "x", 1, &made), nullptr);
  EXPECT_FALSE(made);
}

TEST_F(SymbolTableTest, MissingArgumentsDoNothing) {
  EXPECT_EQ(symtab_create(nullptr, 7), nullptr);
  EXPECT_EQ(symtab_find(cx, nullptr, nullptr, symtab_hash_identity, symtab_equal_identity,
                        SymtabField::Key),
            nullptr);
  EXPECT_FALSE(symtab_put(nullptr, table, table, nullptr, symtab_hash_identity,
                          symtab_equal_identity, nullptr));
  EXPECT_EQ(symtab_next(cx, nullptr, SymtabField::Key), nullptr);
  symtab_release(cx, nullptr, nullptr);
}

}  // namespace
}  // namespace dadoz
