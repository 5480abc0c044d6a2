// Map records below the exported functions: the platform codes, reading a
// map in every layout, searching and changing a group, volume maps and
// column widths.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "frame/library.h"
#include "maps/map_reader.h"
#include "maps/map_records.h"
#include "maps/volume_map.h"
#include "maps_test_files.h"
#include "platform/paths.h"
#include "platform/system.h"
#include "runtime/runtime.h"
#include "syntax/token_stream.h"

namespace dadoz {
namespace {

using maps_testing::TempDir;
using maps_testing::windows_form;
using maps_testing::write_file;

// Holds one library session and the tables a map is read into. A test calls read, which leaves the
// stream and the groups in the members, and then looks at them through group_at, components_of and
// volumes_of. Tests with many cases call TearDown and SetUp by hand to start each case afresh.
class MapRecords : public maps_testing::Library {
 protected:
  void SetUp() override {
    Library::SetUp();
    context = library_context();
    names = namespace_create(context, nullptr, kNamespaceBuckets);
    quoted = symtab_create(context, kQuotedSymbolBuckets);
    map_records_register();
  }
  void TearDown() override {
    // Both pointers are still null when a test has read nothing, as in the first round of a loop
    // over cases. The groups and the stream go before the two symbol tables they were read with,
    // and the library shuts down last because each release needs its context.
    if (groups != nullptr) bilist_release(context, groups, nullptr);
    if (stream != nullptr) token_stream_close(context, stream);
    namespace_release(context, names, string_release_value, value_release);
    symtab_release(context, quoted, string_release_value);
    Library::TearDown();
  }

  // Reads `text` as a map file with `code`; the groups stay in `groups`.
  std::int32_t read(const std::string &text, std::int32_t code) {
    write_file(dir.file("t.map"), text);
    stream = token_stream_open(context, quoted, names,
                               path_split(windows_form(dir.file("t.map")).c_str()));
    EXPECT_NE(stream, nullptr);
    // Both strings are released right after the read. ExampleRecordHoldsItsValues still finds the
    // first one in first_dir, so the group may not depend on the caller's hold on it.
    String *first = string_new(context, "C:\\MAPS");
    String *second = string_new(context, "");
    const std::int32_t status = map_read(context, stream, names, first, second, &groups, code);
    string_release(context, first);
    string_release(context, second);
    return status;
  }

  // Counts from 0 and does not check for the end of the list, so the map must have more than i
  // groups.
  Group *group_at(int i) {
    BiNode *node = groups->first;
    while (i-- > 0) node = node->next;
    return static_cast<Group *>(node->value);
  }

  // The components of a group as "subgroup:source" items.
  std::string components_of(const Group *group) {
    // The items come out in list order with the subgroup as spelled, so one string comparison
    // checks membership, order and case together.
    std::string out;
    for (const BiNode *n = group->components->first; n != nullptr; n = n->next) {
      const auto *c = static_cast<const Component *>(n->value);
      if (!out.empty()) out += ",";
      out += std::string(c->subgroup->text) + ":" + c->source->text;
    }
    return out;
  }

  // The volume map of a group as "volume=size" items ("-" for an absent
  // size).
  std::string volumes_of(const Group *group) {
    // An absent size is a null number and is told apart from a size of 0.
    std::string out;
    for (ListCell *cell = group->volumes->entries; !list_is_end(context, cell); cell = cell->tail) {
      const auto *entry = static_cast<const VolumeMapEntry *>(cell->head);
      if (!out.empty()) out += ",";
      out += std::string(entry->volume->text) + "=" +
             (entry->size ? std::to_string(entry->size->value) : "-");
    }
    return out;
  }

  // A component with only a subgroup and source of interest.
  Component *make(const char *subgroup, const char *source, const char *destination = "C:\\X",
                  std::uint32_t size = 1) {
    // Disks 1 and 1, icon 0 and empty texts are fillers. Tests hand the finished component to a
    // group and do not release it themselves.
    SystemComponent *system = system_component_create(
        context, number_new(context, 1), number_new(context, 1), number_new(context, 0),
        string_new(context, ""), string_new(context, ""), string_new(context, ""));
    return component_create(context, string_new(context, subgroup), string_new(context, source),
                            string_new(context, destination), number_new(context, size), nullptr,
                            nullptr, nullptr, system);
  }

  TempDir dir;
  Context *context = nullptr;
  Namespace *names = nullptr;
  SymbolTable *quoted = nullptr;
  TokenStream *stream = nullptr;
  // Filled by map_read and released in TearDown; null after a read that was refused.
  BiList *groups = nullptr;
};

TEST_F(MapRecords, PlatformCodes) {
  // Case is ignored, and the empty and null names give the same 6 as win32 and win32s.
  const struct {
    const char *name;
    std::int32_t code;
  } cases[] = {{"nt", 912},  {"NT", 912},   {"win95", 615}, {"Windows", 176},
               {"win32", 6}, {"win32s", 6}, {"", 6},        {nullptr, 6}};
  for (const auto &c : cases) {
    EXPECT_EQ(platform_code_for_name(c.name), c.code) << (c.name ? c.name : "(null)");
  }
#ifdef _WIN32
  // The running system decides: Windows NT or Windows 95 (as the Wine
  // prefix of the run reports).
  EXPECT_EQ(default_platform_code(), platform_identifier() == 1 ? 615 : 912);
#else
  const struct {
    const char *env;
    std::int32_t code;
  } systems[] = {{"nt", 912}, {"WIN95", 615}, {"win32s", 6}, {nullptr, 912}};
  for (const auto &s : systems) {
    // A null entry removes the variable, which must then give 912, the same as nt.
    testing::set_environment("DADOZ_PLATFORM",
                             s.env ? std::optional<std::string>(s.env) : std::nullopt);
    EXPECT_EQ(default_platform_code(), s.code) << (s.env ? s.env : "(unset)");
  }
  // The environment outlives the test within the process, so the variable is removed again for the
  // tests that follow.
  testing::set_environment("DADOZ_PLATFORM", std::nullopt);
#endif
  for (std::int32_t code : {912, 615, 176}) EXPECT_TRUE(platform_code_is_full(code));
  // 0 is not a full code itself, yet map_read given 0 accepts the full layout in the next test,
  // because the default platform's code stands in for it.
  for (std::int32_t code : {0, 6, 21, 913}) EXPECT_FALSE(platform_code_is_full(code));
}

// The example record: BIN "exe" "a/b.exe" "%HOME%\bin\b.exe" 100 false true
// never, then the system component in the layout of the case.
const char kRecordHead[] = "BIN \"exe\" \"a/b.exe\" \"%HOME%\\bin\\b.exe\" 100 false true never ";

// The group count is compared only when the status is kMapReadOk; for the other rows the list
// itself must be null.
struct ReadCase {
  const char *what;
  std::string text;
  std::int32_t code;
  std::int32_t status;
  int groups;
};

TEST_F(MapRecords, ReadsEveryLayoutAndRefusesWhatDoesNotFit) {
  const std::string full = std::string(kRecordHead) + "1 2 0 \"\" \"\" \"\"\n";
  // The code decides where a record ends. With 6 it ends after "1 2", so OTHER opens a second
  // group and the count is 2, while leftover strings would have to begin another record and the
  // map does not fit. With 21 the same two strings belong to the record. With 912 the record needs
  // a third number and three strings, so stopping after "1 2" is refused.
  const ReadCase cases[] = {
      {"empty file", "", 912, kMapReadOk, 0},
      {"only comments", "# a map\n/* nothing\n here */ # end", 912, kMapReadOk, 0},
      {"groups without components", "A B\nC", 912, kMapReadOk, 3},
      {"full layout, 912", full, 912, kMapReadOk, 1},
      {"full layout, 615", full, 615, kMapReadOk, 1},
      {"full layout, 176", full, 176, kMapReadOk, 1},
      {"full layout, 0 on nt", full, 0, kMapReadOk, 1},
      {"full layout, 6", full, 6, kMapReadNotFit, 0},
      {"full layout, 21", full, 21, kMapReadNotFit, 0},
      {"short layout, 6", std::string(kRecordHead) + "1 2 OTHER", 6, kMapReadOk, 2},
      {"short layout, 913", std::string(kRecordHead) + "1 2", 913, kMapReadOk, 1},
      {"short layout, 912", std::string(kRecordHead) + "1 2", 912, kMapReadNotFit, 0},
      {"two strings, 21", std::string(kRecordHead) + "1 2 \"g\" \"i\"", 21, kMapReadOk, 1},
      {"two strings, 6", std::string(kRecordHead) + "1 2 \"g\" \"i\"", 6, kMapReadNotFit, 0},
      {"compress true", "G \"s\" \"a\" \"b\" 1 true true true 1 1 0 \"\" \"\" \"\"", 912,
       kMapReadOk, 1},
      {"compress NEVER", "G \"s\" \"a\" \"b\" 1 true true NEVER 1 1 0 \"\" \"\" \"\"", 912,
       kMapReadOk, 1},
      {"compress other name", "G \"s\" \"a\" \"b\" 1 true true maybe 1 1 0 \"\" \"\" \"\"", 912,
       kMapReadNotFit, 0},
      {"instantiate never", "G \"s\" \"a\" \"b\" 1 never true true 1 1 0 \"\" \"\" \"\"", 912,
       kMapReadNotFit, 0},
      {"record cut short", "G \"s\" \"a\" \"b\" 1 true", 912, kMapReadNotFit, 0},
      {"number for a string", "G \"s\" 5 \"b\" 1 true true true 1 1 0 \"\" \"\" \"\"", 912,
       kMapReadNotFit, 0},
      {"string before any group", "\"s\" G", 912, kMapReadNotFit, 0},
      {"punctuation after a group", "A [ B", 912, kMapReadNotFit, 0},
      {"second record bad", full + "\"x\" \"a\"\nC", 912, kMapReadNotFit, 0},
      {"lexer error", "A $", 912, kMapReadNotFit, 0},
      {"keyword as a name", "if", 912, kMapReadNotFit, 0},
  };
  // The framework has already run SetUp once, so each round takes that state down before building
  // its own. The framework's TearDown after the body then pairs with the last SetUp.
  for (const ReadCase &c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets fresh tables.
    TearDown();
    SetUp();
    // Keeps the row with code 0 independent of the environment the tests are started in.
    testing::set_environment("DADOZ_PLATFORM", std::nullopt);
    EXPECT_EQ(read(c.text, c.code), c.status);
    if (c.status == kMapReadOk) {
      // Even an empty file must give a list, with no groups in it; null is kept for a read that
      // was refused.
      ASSERT_NE(groups, nullptr);
      EXPECT_EQ(bilist_count(context, groups), c.groups);
    } else {
      // TearDown releases the list whenever the pointer is not null, so a refused read must leave
      // none behind, not even the groups read before the bad record.
      EXPECT_EQ(groups, nullptr);
    }
  }
}

// The atom never is made once the first group's name is read, so a group
// named so in another case later on takes its text; a first group of that
// name keeps its own.
TEST_F(MapRecords, NamesSpelledNeverTakeTheAtomsText) {
  // The compress field spells the name NEVER before the second group does. The group still comes
  // out as "never", because the atom was made before this record was read.
  const std::string record = " \"s\" \"a\" \"b\" 1 true true NEVER 1 1 0 \"\" \"\" \"\"\n";
  // In the last row NEVER is already in the table when the atom is made, so the later group Never
  // finds that spelling too and the result is "NEVER NEVER".
  const struct {
    std::string text;
    const char *names;
  } cases[] = {
      {"A\nNEVER\n", "A never"},
      {"A" + record + "Never\n", "A never"},
      {"NEVER\nNever\n", "NEVER NEVER"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    TearDown();
    SetUp();
    ASSERT_EQ(read(c.text, 912), kMapReadOk);
    std::string got;
    // Two groups whose names are one symbol still stand as two entries in the list.
    for (const BiNode *n = groups->first; n != nullptr; n = n->next) {
      if (!got.empty()) got += " ";
      got += static_cast<const Group *>(n->value)->name->text;
    }
    EXPECT_EQ(got, c.names);
  }
}

TEST_F(MapRecords, ExampleRecordHoldsItsValues) {
  ASSERT_EQ(read(std::string(kRecordHead) + "1 2 0 \"\" \"\" \"\"", 912), kMapReadOk);
  Group *group = group_at(0);
  EXPECT_STREQ(group->name->text, "BIN");
  EXPECT_STREQ(group->first_dir->text, "C:\\MAPS");
  // The name must lead to the same Group object that stands in the list, so this compares pointers
  // and not texts.
  EXPECT_EQ(namespace_lookup(context, names, group->name), group);
  ASSERT_EQ(bilist_count(context, group->components), 1);
  const auto *c = static_cast<const Component *>(group->components->first->value);
  EXPECT_STREQ(c->subgroup->text, "exe");
  // Reading turns "/" into "\" and raises the letters of source and destination, so a/b.exe
  // becomes A\B.EXE. The subgroup keeps its case, and %HOME% stays unexpanded in the destination.
  EXPECT_STREQ(c->source->text, "A\\B.EXE");
  EXPECT_STREQ(c->destination->text, "%HOME%\\BIN\\B.EXE");
  EXPECT_EQ(c->size->value, 100u);
  EXPECT_FALSE(is_true(c->instantiate));
  EXPECT_TRUE(is_true(c->append));
  // The word never counts as false here. The reader takes it for compress only: the "instantiate
  // never" row above is refused.
  EXPECT_FALSE(is_true(c->compress));
  EXPECT_EQ(c->system->start_disk->value, 1u);
  EXPECT_EQ(c->system->total_disks->value, 2u);
  EXPECT_EQ(c->system->icon->value, 0u);
  EXPECT_STREQ(c->system->command->text, "");
}

TEST_F(MapRecords, ShortLayoutsFillIconAndTexts) {
  // Code 21 reads two strings after the disk numbers but does not keep them, so program_group and
  // item are checked below to be empty and not "dropped" and "too".
  ASSERT_EQ(read(std::string(kRecordHead) + "3 4 \"dropped\" \"too\"", 21), kMapReadOk);
  const auto *c = static_cast<const Component *>(group_at(0)->components->first->value);
  EXPECT_EQ(c->system->start_disk->value, 3u);
  EXPECT_EQ(c->system->total_disks->value, 4u);
  // The layout has no icon, yet the component must hold a real number 0 and not a null pointer.
  ASSERT_NE(c->system->icon, nullptr);
  EXPECT_EQ(c->system->icon->value, 0u);
  EXPECT_STREQ(c->system->program_group->text, "");
  EXPECT_STREQ(c->system->item->text, "");
  EXPECT_STREQ(c->system->command->text, "");
}

TEST_F(MapRecords, ReadingSurvivesEveryAllocationFailure) {
  // Two groups with one component each, so that a failure can strike while either group's volumes
  // are being summed.
  const std::string text =
      std::string(kRecordHead) + "1 2 0 \"g\" \"i\" \"c\"\nB " +
      "\"s\" \"C:\\\\A\" \"D:\\\\B\" 5 true false false 1 1 0 \"\" \"\" \"\"\n";
  // The directory belongs to the fixture object and not to SetUp, so the file written once here
  // stays through the repeated TearDown calls.
  write_file(dir.file("t.map"), text);
  // Round n makes the n-th allocation inside map_read fail. The loop ends at the first n the read
  // no longer reaches, by which time each allocation of a full read has failed once.
  for (std::uint64_t n = 1;; ++n) {
    TearDown();
    SetUp();
    // The steps of read are repeated here because the stream and the two strings must exist before
    // failures are switched on; otherwise the first rounds would hit them and not map_read.
    stream = token_stream_open(context, quoted, names,
                               path_split(windows_form(dir.file("t.map")).c_str()));
    ASSERT_NE(stream, nullptr);
    String *first = string_new(context, "");
    String *second = string_new(context, "");
    alloc_testing::fail_at(n);
    const std::int32_t status = map_read(context, stream, names, first, second, &groups, 912);
    // The answer is taken before fail_at(0) switches the failures off, and that comes before any
    // further library call, so only map_read is struck.
    const bool failed = alloc_testing::failed();
    alloc_testing::fail_at(0);
    string_release(context, first);
    string_release(context, second);
    if (!failed) {
      ASSERT_EQ(status, kMapReadOk);
      EXPECT_EQ(bilist_count(context, groups), 2);
      break;
    }
    // Memory that ran out is never taken for a record that does not fit.
    EXPECT_NE(status, kMapReadNotFit) << "allocation " << n;
    // A read may also get past the failed allocation and still succeed. Both outcomes are
    // accepted, but an unsuccessful one must leave no list and a successful one must leave
    // complete sums.
    if (status != kMapReadOk) {
      EXPECT_EQ(groups, nullptr);
    } else {
      // A map read in full has every volume summed as without the failure.
      EXPECT_EQ(volumes_of(group_at(0)), "%HOME%\\BIN\\B.EXE=100") << "allocation " << n;
      EXPECT_EQ(volumes_of(group_at(1)), "D:\\=5") << "allocation " << n;
    }
  }
}

TEST_F(MapRecords, FindsInsertsAndRemovesBySubgroup) {
  ASSERT_EQ(read("G", 912), kMapReadOk);
  Group *group = group_at(0);
  // The sources number the components in the order they are appended, which tells equal subgroups
  // apart in the checks below.
  for (auto [sub, src] : {std::pair{"A", "1"}, {"a", "2"}, {"b", "3"}, {"A", "4"}}) {
    ASSERT_EQ(group_append_component(context, names, group, make(sub, src)), 0);
  }
  // Counting from 1, 0 taken as 1, case ignored.
  EXPECT_STREQ(group_find_component(context, group, "A", 2)->source->text, "2");
  EXPECT_STREQ(group_find_component(context, group, "a", 0)->source->text, "1");
  EXPECT_STREQ(group_find_component(context, group, "A", 3)->source->text, "4");
  // Three components match "A" whatever their case, so asking for the fourth gives null.
  EXPECT_EQ(group_find_component(context, group, "A", 4), nullptr);
  EXPECT_EQ(group_find_component(context, group, "c", 1), nullptr);
  EXPECT_EQ(group_count_components(context, group, "a"), 3u);

  // Insertion after the last equal subgroup, in one pass.
  EXPECT_EQ(group_find_last_component(context, group, "B"), 1u);
  // The search before this call stopped at b:3, the only "B" match, and the insertion works from
  // that position, so b:5 lands directly behind it and ahead of A:4.
  ASSERT_EQ(group_insert_component(context, group, make("b", "5")), 0);
  EXPECT_EQ(components_of(group), "A:1,a:2,b:3,b:5,A:4");
  // The result is the number of matches, here A:1, a:2 and A:4, and the position is left on A:4.
  // The next insertion therefore puts a:6 at the end.
  EXPECT_EQ(group_find_last_component(context, group, "a"), 3u);
  ASSERT_EQ(group_insert_component(context, group, make("a", "6")), 0);
  EXPECT_EQ(components_of(group), "A:1,a:2,b:3,b:5,A:4,a:6");

  // After a search that found the last component, insertion goes to the end;
  // after one that found none, to the start.
  ASSERT_NE(group_find_component(context, group, "a", 4), nullptr);
  ASSERT_EQ(group_insert_component(context, group, make("z", "7")), 0);
  EXPECT_EQ(group_find_component(context, group, "none", 1), nullptr);
  // The failed search just before has cleared the position, which is what sends y:8 to the start.
  ASSERT_EQ(group_insert_component(context, group, make("y", "8")), 0);
  EXPECT_EQ(components_of(group), "y:8,A:1,a:2,b:3,b:5,A:4,a:6,z:7");

  // Removing what the last search returned.
  ASSERT_NE(group_find_component(context, group, "b", 2), nullptr);
  // The call names no component: it takes out whatever the last search found, so a search has to
  // come right before it. The three removals cover b:5 in the middle, z:7 at the end and y:8 at
  // the start.
  group_remove_component(context, group);
  ASSERT_NE(group_find_component(context, group, "z", 1), nullptr);
  group_remove_component(context, group);
  ASSERT_NE(group_find_component(context, group, "y", 1), nullptr);
  group_remove_component(context, group);
  EXPECT_EQ(components_of(group), "A:1,a:2,b:3,A:4,a:6");
}

TEST_F(MapRecords, VolumeMapsSumPerVolumeInOrder) {
  // With absent set, a null number is passed and size is ignored.
  struct Add {
    const char *destination;
    std::uint32_t size;
    bool absent;
  };
  // The longest row adds a different power of two each time, so a lost or doubled add shows up in
  // the sums. D: gets 2 + 128 = 130, E: gets 8 + 16 = 24 under its last spelling "e:\", and the
  // total is 255.
  const struct {
    const char *what;
    std::vector<Add> adds;
    std::string entries;  // "volume=size" items; "-" for an absent size
    std::uint32_t total;
  } cases[] = {
      {"two volumes",
       {{"C:\\A\\X.EXE", 100, false}, {"D:\\Y.DLL", 50, false}, {"C:\\B\\Z.HLP", 25, false}},
       "C:\\=125,D:\\=50",
       175},
      {"case ignored, last text kept",
       {{"c:\\a\\x.exe", 1, false}, {"C:\\B\\Y.EXE", 2, false}},
       "C:\\=3",
       3},
      {"ordered by volume",
       {{"E:\\X", 1, false}, {"c:\\X", 1, false}, {"D:\\X", 1, false}},
       "c:\\=1,D:\\=1,E:\\=1",
       3},
      {"in the middle, at the ends, and the last again",
       {{"B:\\X", 1, false},
        {"D:\\X", 2, false},
        {"C:\\X", 4, false},
        {"E:\\X", 8, false},
        {"e:\\Y", 16, false},
        {"A:\\X", 32, false},
        {"F:\\X", 64, false},
        {"D:\\Y", 128, false}},
       "A:\\=32,B:\\=1,C:\\=4,D:\\=130,e:\\=24,F:\\=64",
       255},
      {"no drive is its own volume", {{"%HOME%\\BIN\\X.EXE", 7, false}}, "%HOME%\\BIN\\X.EXE=7", 7},
      {"zero and absent change nothing", {{"C:\\X", 0, false}, {"C:\\Y", 0, true}}, "", 0},
      {"sum beyond 32 bits is absent, total wraps",
       {{"C:\\X", 4294967295u, false}, {"C:\\Y", 2, false}, {"C:\\Z", 3, false}},
       "C:\\=-",
       4},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    VolumeMap *map = volume_map_create(context);
    ASSERT_NE(map, nullptr);
    for (const Add &add : c.adds) {
      Number *size = add.absent ? nullptr : number_new(context, add.size);
      // The status is 0 for the overflowing row as well; the overflow shows only in the entry's
      // absent size.
      EXPECT_EQ(volume_map_add(context, add.destination, size, map), 0);
      // The number is given back before the entries are read, so an entry's size may not depend on
      // the caller's number.
      number_release(context, size);
    }
    std::string entries;
    for (ListCell *cell = map->entries; !list_is_end(context, cell); cell = cell->tail) {
      const auto *entry = static_cast<const VolumeMapEntry *>(cell->head);
      if (!entries.empty()) entries += ",";
      entries += std::string(entry->volume->text) + "=" +
                 (entry->size ? std::to_string(entry->size->value) : "-");
    }
    EXPECT_EQ(entries, c.entries);
    // The total wraps where an entry's sum turns absent: 4294967295 + 2 leaves 1, and adding 3
    // gives 4. The entry stays absent through that last add.
    EXPECT_EQ(map->total, c.total);
    volume_map_release(context, map);
  }

  // Volumes of 256 characters or more, with and without a drive.
  const std::string long_path(300, 'P');
  // The volume runs through ":\" however long the drive part is, here 301 characters, and "X\Y" is
  // dropped.
  const std::string long_drive = std::string(299, 'D') + ":\\X\\Y";
  VolumeMap *map = volume_map_create(context);
  ASSERT_NE(map, nullptr);
  for (const auto &[destination, value] :
       {std::pair{long_path, 5u}, {long_drive, 6u}, {long_path, 1u}}) {
    Number *size = number_new(context, value);
    EXPECT_EQ(volume_map_add(context, destination.c_str(), size, map), 0);
    number_release(context, size);
  }
  std::vector<std::string> entries;
  for (ListCell *cell = map->entries; !list_is_end(context, cell); cell = cell->tail) {
    const auto *entry = static_cast<const VolumeMapEntry *>(cell->head);
    entries.push_back(std::string(entry->volume->text) + "=" + std::to_string(entry->size->value));
  }
  // The path without a drive was added twice, 5 + 1 = 6, and must be found again by its full 300
  // characters. Comparing whole texts would expose a volume cut short.
  EXPECT_EQ(entries, (std::vector<std::string>{std::string(299, 'D') + ":\\=6", long_path + "=6"}));
  EXPECT_EQ(map->total, 12u);
  volume_map_release(context, map);
}

TEST_F(MapRecords, GroupVolumeMapFollowsExpandedDestinations) {
  ASSERT_EQ(read("G", 912), kMapReadOk);
  Group *group = group_at(0);
  String *home = namespace_intern(context, names, string_new(context, "HOME"));
  // HOME must be bound before the components are appended, since appending is the step that
  // expands the destination and picks the volume.
  ASSERT_TRUE(namespace_bind(context, names, home, string_new(context, "D:\\APPS")));
  ASSERT_EQ(group_append_component(context, names, group, make("s", "a", "%HOME%\\X", 10)), 0);
  ASSERT_EQ(group_append_component(context, names, group, make("s", "b", "%NOPE%\\Y", 5)), 0);
  // Insertion leaves the volume map alone.
  EXPECT_EQ(group_find_last_component(context, group, "s"), 2u);
  // This function is not given the namespace, unlike group_append_component, and the 99 for E:
  // must not show up in the map below.
  ASSERT_EQ(group_insert_component(context, group, make("s", "c", "E:\\Z", 99)), 0);
  const ListCell *first = group->volumes->entries;
  ASSERT_FALSE(list_is_end(context, first));
  // NOPE has no value, so "%NOPE%\Y" stays as it is and, having no drive, is its own volume; "%"
  // sorts before "D". %HOME%\X became a path on D:.
  EXPECT_STREQ(static_cast<VolumeMapEntry *>(first->head)->volume->text, "%NOPE%\\Y");
  EXPECT_STREQ(static_cast<VolumeMapEntry *>(first->tail->head)->volume->text, "D:\\");
  // 10 + 5 from the two appended components.
  EXPECT_EQ(group->volumes->total, 15u);
}

TEST_F(MapRecords, ColumnWidths) {
  std::uint16_t widths[kMapColumns];
  map_header_widths(widths);
  const std::uint16_t headings[kMapColumns] = {5, 8, 6, 11, 4, 12, 7, 9, 9, 10, 4, 5, 4, 7};
  for (int i = 0; i < kMapColumns; ++i) EXPECT_EQ(widths[i], headings[i]) << i;

  ASSERT_EQ(read("Group7 \"ab\" \"s\" \"\" 4294967295 true false true 12 0 3 \"g\" \"\" \"cmd\"\n"
                 "       \"a\" \"source\" \"d\" 7 true true true 1 100 0 \"\" \"item\" \"\"\n"
                 "Empty\n",
                 912),
            kMapReadOk);
  group_column_widths(context, group_at(0), widths);
  // Each width is the longest cell of the column, with quotes counted for strings but not for the
  // group name. "source" gives 6 + 2 = 8, an empty destination gives 2 but "d" gives 3, 4294967295
  // gives 10, and false beats true with 5.
  const std::uint16_t expected[kMapColumns] = {6, 4, 8, 3, 10, 4, 5, 4, 2, 3, 1, 3, 6, 5};
  for (int i = 0; i < kMapColumns; ++i) EXPECT_EQ(widths[i], expected[i]) << i;
  // The same array is passed again with the first group's widths still in it, so the call has to
  // overwrite each column. Without components only the name "Empty" has a width.
  group_column_widths(context, group_at(1), widths);
  EXPECT_EQ(widths[0], 5);
  for (int i = 1; i < kMapColumns; ++i) EXPECT_EQ(widths[i], 0) << i;
  // An absent size has no width.
  auto *c = static_cast<Component *>(group_at(0)->components->first->value);
  number_release(context, c->size);
  // The pointer is cleared along with the release so that releasing the group later does not meet
  // the freed number.
  c->size = nullptr;
  group_column_widths(context, group_at(0), widths);
  // Only the 7 of the second component is left to measure.
  EXPECT_EQ(widths[4], 1);
}

}  // namespace
}  // namespace dadoz
