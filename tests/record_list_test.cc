// The record list: file order, and the first and last node of a name, kept
// right through appends and removals (checked against a plain model).
#include "products/record_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "runtime/alloc.h"
#include "runtime/cell.h"
#include "runtime/text.h"

namespace dadoz {
namespace {

std::string folded(std::string text) {
  for (char &c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

struct Model {
  std::vector<std::pair<std::string, int>> items;  // name, item id, file order

  const std::pair<std::string, int> *first(const std::string &name) const {
    for (const auto &item : items) {
      if (folded(item.first) == folded(name)) return &item;
    }
    return nullptr;
  }
  const std::pair<std::string, int> *last(const std::string &name) const {
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
      if (folded(it->first) == folded(name)) return &*it;
    }
    return nullptr;
  }
};

int id_of(const RecordNode *node) {
  return node == nullptr ? -1 : static_cast<int>(reinterpret_cast<std::intptr_t>(node->item));
}
void *item_of(int id) {
  return reinterpret_cast<void *>(static_cast<std::intptr_t>(id));
}

TEST(RecordListTest, AgreesWithAPlainModel) {
  // Few distinct names in several spellings, so names repeat a lot; enough
  // operations for the index to grow several times.
  const std::vector<std::string> spellings = {"alpha", "ALPHA", "Alpha", "beta", "Beta", "g",
                                              "G",     "",      "delta", "x1",   "X1"};
  std::vector<std::string> names;
  for (int i = 0; i < 300; ++i) names.push_back("n" + std::to_string(i));
  names.insert(names.end(), spellings.begin(), spellings.end());

  std::mt19937 random(7);
  RecordList list;
  Model model;
  int next_id = 1;
  for (int step = 0; step < 6000; ++step) {
    const std::string &name = names[random() % names.size()];
    if (random() % 3 != 0) {
      ASSERT_NE(list.append(name.c_str(), item_of(next_id)), nullptr);
      model.items.emplace_back(name, next_id++);
    } else if (const bool from_end = random() % 2 == 0;
               RecordNode *node =
                   from_end ? list.find_last(name.c_str()) : list.find_first(name.c_str())) {
      // Removes the first or the last node of the name.
      const auto *expected = from_end ? model.last(name) : model.first(name);
      ASSERT_NE(expected, nullptr);
      EXPECT_EQ(node->name, expected->first);
      EXPECT_EQ(list.remove(node), item_of(expected->second));
      model.items.erase(model.items.begin() + (expected - model.items.data()));
    } else {
      ASSERT_EQ(model.first(name), nullptr);
    }
    const std::string &probe = names[random() % names.size()];
    const auto *first = model.first(probe);
    const auto *last = model.last(probe);
    ASSERT_EQ(id_of(list.find_first(probe.c_str())), first == nullptr ? -1 : first->second);
    ASSERT_EQ(id_of(list.find_last(probe.c_str())), last == nullptr ? -1 : last->second);
    ASSERT_EQ(list.count(), model.items.size());
  }
  // File order, both ways.
  std::vector<int> forward, backward;
  for (RecordNode *node = list.first(); node != nullptr; node = node->next) {
    forward.push_back(id_of(node));
  }
  for (RecordNode *node = list.last(); node != nullptr; node = node->prev) {
    backward.push_back(id_of(node));
  }
  std::vector<int> expected;
  for (const auto &item : model.items) expected.push_back(item.second);
  EXPECT_EQ(forward, expected);
  std::reverse(backward.begin(), backward.end());
  EXPECT_EQ(backward, expected);
  // A null name is the empty name.
  EXPECT_EQ(list.find_first(nullptr), list.find_first(""));
}

TEST(RecordListTest, OutOfMemoryChangesNothing) {
  RecordList list;
  ASSERT_NE(list.append("a", item_of(1)), nullptr);
  for (std::uint64_t n = 1; n <= 3; ++n) {
    alloc_testing::fail_at(n);
    RecordNode *node = list.append("b", item_of(2));
    alloc_testing::fail_at(0);
    if (node != nullptr) list.remove(node);
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(list.find_first("b"), nullptr);
    EXPECT_EQ(id_of(list.find_last("A")), 1);
  }
}

// A load appends each name with the hash and length its atom holds, an
// insert may append by text: both kinds of node are one index, found by
// either spelling and removed as any other.
TEST(RecordListTest, NamesAppendedWithTheirHashJoinThoseAppendedByText) {
  auto append_hashed = [](RecordList &list, const char *name, int id) {
    const std::size_t length = std::strlen(name);
    return list.append(name, length, text_fold_hash(name, length), item_of(id));
  };
  RecordList list;
  ASSERT_NE(append_hashed(list, "Setup", 1), nullptr);
  ASSERT_NE(list.append("SETUP", item_of(2)), nullptr);
  ASSERT_NE(append_hashed(list, "setup", 3), nullptr);
  ASSERT_NE(append_hashed(list, "", 4), nullptr);
  ASSERT_NE(append_hashed(list, "A name longer than sixteen bytes", 5), nullptr);
  EXPECT_EQ(id_of(list.find_first("setUP")), 1);
  EXPECT_EQ(id_of(list.find_last("Setup")), 3);
  EXPECT_EQ(id_of(list.find_first(nullptr)), 4);
  EXPECT_EQ(id_of(list.find_last("a NAME longer than SIXTEEN bytes")), 5);
  EXPECT_STREQ(list.find_first("SETUP")->name, "Setup");
  EXPECT_EQ(list.remove(list.find_first("setup")), item_of(1));
  EXPECT_EQ(id_of(list.find_first("setup")), 2);
  EXPECT_EQ(list.count(), 4);
}

// Nodes appended while a file is read (a cell arena current) lie one after
// the other in the list's own chunks, whatever else the arena holds; nodes
// appended afterwards come from the heap. Removing either kind works, and
// the list gives its chunks back when it goes.
TEST(RecordListTest, NodesOfALoadLieSideBySide) {
  cell_spare_chunks_release();
  CellArena file_cells;
  {
    RecordList list;
    RecordNode *first = nullptr;
    RecordNode *second = nullptr;
    {
      const CellArenaScope scope(&file_cells);
      first = list.append("one", item_of(1));
      ASSERT_NE(cell_block_alloc(200, false), nullptr);  // a value of the file
      second = list.append("two", item_of(2));
    }
    ASSERT_TRUE(first != nullptr && second != nullptr);
    const auto gap =
        reinterpret_cast<std::uintptr_t>(second) - reinterpret_cast<std::uintptr_t>(first);
    EXPECT_LT(gap, 200u);  // not the file's value between them
    RecordNode *later = list.append("three", item_of(3));
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(item_of(1), list.remove(first));
    EXPECT_EQ(item_of(3), list.remove(later));
    EXPECT_EQ(id_of(list.find_first("TWO")), 2);
  }
  EXPECT_EQ(cell_spare_chunks(), 1u);  // the list's chunk, kept for later loads
  cell_arena_release(&file_cells);
  cell_spare_chunks_release();
}

// Room made ahead (as a load does for the names it expects) keeps the names
// held so far; after a refused one the list holds the same and stays usable.
TEST(RecordListTest, ReserveKeepsTheNamesAndSurvivesRefusal) {
  RecordList list;
  for (int i = 0; i < 100; ++i) {
    ASSERT_NE(list.append(("n" + std::to_string(i)).c_str(), item_of(i)), nullptr);
  }
  alloc_testing::fail_at(1);
  EXPECT_FALSE(list.reserve(5000));
  alloc_testing::fail_at(0);
  EXPECT_TRUE(list.reserve(5000));
  EXPECT_TRUE(list.reserve(1u << 20));  // more than a list may hold: only the most
  for (int i = 100; i < 5000; ++i) {
    ASSERT_NE(list.append(("n" + std::to_string(i)).c_str(), item_of(i)), nullptr);
  }
  for (int i = 0; i < 5000; i += 7) {
    EXPECT_EQ(id_of(list.find_first(("N" + std::to_string(i)).c_str())), i);
  }
}

TEST(RecordListTest, HoldsAtMostTheCountsLimit) {
  RecordList list;
  for (int i = 0; i < kRecordListMax; ++i) {
    ASSERT_NE(list.append(("p" + std::to_string(i)).c_str(), nullptr), nullptr);
  }
  EXPECT_TRUE(list.full());
  EXPECT_EQ(list.append("one more", nullptr), nullptr);
  EXPECT_EQ(list.count(), kRecordListMax);
  list.remove(list.find_first("p7"));
  EXPECT_NE(list.append("one more", nullptr), nullptr);
  // The freed place in the index serves the new name; the others stay found.
  EXPECT_NE(list.find_first("ONE MORE"), nullptr);
  EXPECT_EQ(list.find_first("p7"), nullptr);
  EXPECT_STREQ(list.find_last("P65534")->name, "p65534");
  EXPECT_STREQ(list.find_first("p0")->name, "p0");
}

TEST(RecordListTest, LookupsInFileOrderFindTheFirstAndLastOfEachName) {
  // A walk in file order asking for each node's name, where the next node
  // often has the name asked for but is not the node asked for.
  const std::vector<std::string> names = {"a", "b", "A", "c", "B", "b", "d", "a", "C", "e"};
  RecordList list;
  Model model;
  for (std::size_t i = 0; i < names.size(); ++i) {
    ASSERT_NE(list.append(names[i].c_str(), item_of(static_cast<int>(i))), nullptr);
    model.items.emplace_back(names[i], static_cast<int>(i));
  }
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto &item : model.items) {
      const std::string &name = item.first;
      EXPECT_EQ(id_of(list.find_first(name.c_str())), model.first(name)->second) << name;
      EXPECT_EQ(id_of(list.find_last(name.c_str())), model.last(name)->second) << name;
    }
    for (const auto &item : model.items) {
      EXPECT_EQ(id_of(list.find_last(item.first.c_str())), model.last(item.first)->second);
    }
    // Removing the node a lookup would try next, then walking on.
    RecordNode *before = list.find_first("c");
    ASSERT_NE(before, nullptr);
    const int removed = id_of(before->next);
    list.remove(before->next);
    model.items.erase(std::find_if(model.items.begin(), model.items.end(),
                                   [&](const auto &i) { return i.second == removed; }));
  }
}

}  // namespace
}  // namespace dadoz
