// The group index: the first group of each name, found the same whether
// the lookups go in file order, repeat a name or jump about.
#include "maps/group_index.h"

#include <gtest/gtest.h>

#include <cctype>
#include <deque>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "maps/map_records.h"
#include "runtime/alloc.h"
#include "runtime/string_value.h"

namespace dadoz {
namespace {

std::string folded(std::string text) {
  for (char &c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Groups that carry only a name, which is all the index reads.
struct Groups {
  std::deque<std::string> texts;
  std::deque<String> names;
  std::deque<Group> groups;

  Group *make(const std::string &name) {
    texts.push_back(name);
    names.push_back(String{texts.back().data(), 0, 0});
    groups.push_back(Group{&names.back(), nullptr, nullptr, nullptr, nullptr});
    return &groups.back();
  }
};

// Records groups g<from> to g<to - 1>, in that order.
void add_numbered(GroupIndex &index, Groups &made, int from, int to) {
  for (int i = from; i < to; ++i) {
    const std::string name = "g" + std::to_string(i);
    ASSERT_TRUE(index.add(name.c_str(), made.make(name)));
  }
}

TEST(GroupIndexTest, FindsTheFirstGroupOfEachNameInAnyOrder) {
  // Names repeat in other letter cases: only the first group of a name is
  // found; enough groups for the table to grow several times.
  Groups made;
  GroupIndex index;
  std::vector<std::string> names;
  std::map<std::string, Group *> first;
  for (int i = 0; i < 3000; ++i) {
    std::string name = "Group" + std::to_string(i % 2500);
    if (i >= 2500) name = folded(name);
    Group *group = made.make(name);
    ASSERT_TRUE(index.add(name.c_str(), group));
    names.push_back(name);
    first.emplace(folded(name), group);
  }
  const auto expect_found = [&](const std::string &name) {
    ASSERT_EQ(index.find(name.c_str()), first.at(folded(name))) << name;
  };
  // In file order, each name asked for several times, then the next.
  for (const std::string &name : names) {
    for (int k = 0; k < 3; ++k) expect_found(name);
  }
  // Backwards, and at random, with names that are not there in between.
  for (auto it = names.rbegin(); it != names.rend(); ++it) expect_found(*it);
  std::mt19937 random(11);
  for (int k = 0; k < 5000; ++k) {
    expect_found(names[random() % names.size()]);
    if (k % 7 == 0) {
      EXPECT_EQ(index.find("Group"), nullptr);
    }
  }
  // The last group, then a name after it.
  expect_found("Group2499");
  EXPECT_EQ(index.find("Group2500"), nullptr);
  EXPECT_EQ(index.find(nullptr), nullptr);

  // A group added later is found, also right after its predecessor.
  Group *late = made.make("Late");
  ASSERT_TRUE(index.reserve_one());
  ASSERT_TRUE(index.add("Late", late));
  expect_found("Group2499");
  EXPECT_EQ(index.find("LATE"), late);

  index.clear();
  EXPECT_EQ(index.find("Group1"), nullptr);
  EXPECT_EQ(index.find("Late"), nullptr);
}

// A refused add, or a refused reserve (room made ahead, as a load does for
// the groups it expects), leaves every group recorded and found; room made
// keeps them too.
TEST(GroupIndexTest, AFailedAddOrReserveChangesNothing) {
  Groups made;
  Groups extras;
  GroupIndex index;
  add_numbered(index, made, 0, 15);
  for (std::uint64_t n = 1; n <= 2; ++n) {
    alloc_testing::fail_at(n);
    const bool added = index.add("extra", extras.make("extra"));
    alloc_testing::fail_at(0);
    if (!added) {
      EXPECT_EQ(index.find("extra"), nullptr);
    }
    alloc_testing::fail_at(n);
    EXPECT_FALSE(index.reserve(3000));
    alloc_testing::fail_at(0);
    EXPECT_EQ(index.find("G14"), &made.groups[14]);
    if (added) break;
  }
  ASSERT_TRUE(index.reserve(3000));
  add_numbered(index, made, 15, 3000);
  for (int i = 0; i < 3000; i += 7) {
    EXPECT_EQ(index.find(("G" + std::to_string(i)).c_str()), &made.groups[i]) << i;
  }
}

}  // namespace
}  // namespace dadoz
