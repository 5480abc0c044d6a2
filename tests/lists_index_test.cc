// The structures under the release and overlay handles: the named list with
// its open index, and the text packs of the records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <new>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "lists/named_list.h"
#include "lists/text_pack.h"
#include "runtime/alloc.h"

namespace dadoz::lists {
namespace {

struct Item {
  TextPack texts;  // the name, then an id
  std::string_view name() const noexcept { return texts[0]; }
  std::string id() const { return std::string(texts[1]); }
};

Item make_item(const std::string &name, const std::string &id) {
  Item item;
  item.texts =
      TextPack::make(2, [&](std::size_t i) { return std::string_view(i == 0 ? name : id); });
  return item;
}

std::string id_of(NamedList<Item> &list, const std::string &name) {
  const Item *item = list.find(name);
  return item == nullptr ? "-" : item->id();
}

std::string lower(std::string s) {
  for (char &c : s) c = static_cast<char>(fold_ascii(static_cast<unsigned char>(c)));
  return s;
}

TEST(NamedListIndex, SameNamesInOtherLetterCaseQueueBehindTheFirst) {
  NamedList<Item> list;
  for (const char *pair : {"A1:a", "dup:1", "Other:o", "DUP:2", "Dup:3"}) {
    const std::string s(pair);
    list.append(make_item(s.substr(0, s.find(':')), s.substr(s.find(':') + 1)));
  }
  // In list order and against it: always the first of a name.
  for (const char *name : {"a1", "dup", "DUP", "dUp", "other", "dup", "Dup"}) {
    EXPECT_EQ(id_of(list, name), lower(name) == "dup"  ? "1"
                                 : lower(name) == "a1" ? "a"
                                                       : "o")
        << name;
  }
  EXPECT_EQ(id_of(list, "Missing"), "-");
  EXPECT_EQ(id_of(list, "du"), "-");
  ASSERT_TRUE(list.remove_first("DUP", [](Item &) {}));
  EXPECT_EQ(id_of(list, "dup"), "2");
  ASSERT_TRUE(list.remove_first("dup", [](Item &) {}));
  EXPECT_EQ(id_of(list, "dup"), "3");
  ASSERT_TRUE(list.remove_first("dup", [](Item &) {}));
  EXPECT_EQ(id_of(list, "dup"), "-");
  EXPECT_FALSE(list.remove_first("dup", [](Item &) {}));
  std::string order;
  for (const Item &item : list) order += item.id();
  EXPECT_EQ(order, "ao");
}

// 65535 names with growth on the way, removals in random order (which move
// entries back over the holes), and new names after them, checked against a
// plain map at every stage.
TEST(NamedListIndex, GrowthAndRemovalKeepEveryNameFound) {
  constexpr int kItems = 65535;
  NamedList<Item> list;
  std::map<std::string, std::string> expected;  // by lower-case name
  for (int i = 0; i < kItems; ++i) {
    const std::string name = (i % 2 ? "Item" : "ITEM") + std::to_string(i);
    list.append(make_item(name, std::to_string(i)));
    expected[lower(name)] = std::to_string(i);
  }
  ASSERT_EQ(list.size(), static_cast<std::size_t>(kItems));
  auto check = [&](const char *stage) {
    for (const auto &[name, id] : expected) {
      ASSERT_EQ(id_of(list, name), id) << stage << " " << name;
    }
  };
  check("filled");
  std::vector<int> order(kItems);
  for (int i = 0; i < kItems; ++i) order[i] = i;
  std::shuffle(order.begin(), order.end(), std::mt19937(7));
  for (int k = 0; k < kItems / 2; ++k) {
    const std::string name = "item" + std::to_string(order[k]);
    ASSERT_TRUE(list.remove_first(name, [](Item &) {})) << name;
    expected.erase(name);
    EXPECT_EQ(id_of(list, name), "-");
  }
  check("half removed");
  for (int i = 0; i < 1000; ++i) {
    const std::string name = "New" + std::to_string(i);
    list.append(make_item(name, "n" + std::to_string(i)));
    expected[lower(name)] = "n" + std::to_string(i);
  }
  check("added again");
  EXPECT_EQ(list.size(), expected.size());
}

// An append refused at any of its allocations (the node, the index's growth)
// leaves the list as it was, and the item with the caller.
TEST(NamedListIndex, ARefusedAppendChangesNothing) {
  for (int filled : {7, 8}) {  // 8 names fill half of the first table: the 9th grows it
    for (std::uint64_t n = 1;; ++n) {
      NamedList<Item> list;
      for (int i = 0; i < filled; ++i) list.append(make_item("n" + std::to_string(i), "x"));
      Item item = make_item("Fresh", "f");
      alloc_testing::fail_at(n);
      bool thrown = false;
      try {
        list.append(std::move(item));
      } catch (const std::bad_alloc &) {
        thrown = true;
      }
      const bool failed = alloc_testing::failed();
      alloc_testing::fail_at(0);
      if (!failed) {
        EXPECT_FALSE(thrown);
        EXPECT_EQ(id_of(list, "fresh"), "f");
        break;
      }
      ASSERT_TRUE(thrown);
      EXPECT_EQ(list.size(), static_cast<std::size_t>(filled));
      EXPECT_EQ(id_of(list, "fresh"), "-");
      EXPECT_EQ(item.name(), "Fresh");
      for (int i = 0; i < filled; ++i) EXPECT_EQ(id_of(list, "N" + std::to_string(i)), "x");
    }
  }
}

std::vector<std::string> texts_of(const TextPack &pack) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < pack.size(); ++i) out.emplace_back(pack[i]);
  return out;
}

TEST(TextPack, ReplacingInPlaceAndInANewBlock) {
  const std::vector<std::string> start = {"name", "", "a longer description", "x"};
  TextPack pack = TextPack::make(start.size(), [&](std::size_t i) { return start[i]; });
  EXPECT_EQ(texts_of(pack), start);
  EXPECT_EQ(pack[9], "");

  struct Case {
    std::size_t field;
    std::string text;
    std::vector<std::string> after;
  };
  const Case cases[] = {
      {2, "short", {"name", "", "short", "x"}},               // in place, shorter
      {1, "filled in", {"name", "filled in", "short", "x"}},  // in place, into the room
      {3, "", {"name", "filled in", "short", ""}},            // the last one emptied
      {0, std::string(200, 'n'), {std::string(200, 'n'), "filled in", "short", ""}},  // new block
      {5, "past", {std::string(200, 'n'), "filled in", "short", "", "", "past"}},     // row grows
  };
  for (const Case &c : cases) {
    pack.replace(c.field, c.text);
    EXPECT_EQ(texts_of(pack), c.after) << c.field << " " << c.text;
  }
  // A text taken from the pack itself.
  pack.replace(2, pack[1]);
  EXPECT_EQ(pack[2], "filled in");
  pack.replace(1, pack[0].substr(0, 3));
  EXPECT_EQ(pack[1], "nnn");

  // A row of empty texts keeps its length.
  TextPack empty = TextPack::make(3, [](std::size_t) { return std::string_view(); });
  EXPECT_EQ(empty.size(), 3u);
  empty.replace(1, "b");
  EXPECT_EQ(texts_of(empty), (std::vector<std::string>{"", "b", ""}));
}

TEST(TextPack, ARefusedReplaceChangesNothing) {
  TextPack pack =
      TextPack::make(2, [](std::size_t i) { return std::string_view(i == 0 ? "one" : "two"); });
  alloc_testing::fail_at(1);
  EXPECT_THROW(pack.replace(1, "a text too long for the room"), std::bad_alloc);
  alloc_testing::fail_at(0);
  EXPECT_EQ(texts_of(pack), (std::vector<std::string>{"one", "two"}));
  alloc_testing::fail_at(1);
  pack.replace(1, "2");  // in place: nothing to allocate
  alloc_testing::fail_at(0);
  EXPECT_EQ(texts_of(pack), (std::vector<std::string>{"one", "2"}));
}

}  // namespace
}  // namespace dadoz::lists
