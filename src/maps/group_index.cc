#include "maps/group_index.h"

#include <cstring>

#include "maps/map_records.h"
#include "runtime/alloc.h"
#include "runtime/string_value.h"
#include "runtime/text.h"

namespace dadoz {
namespace {

// How far memory is fetched ahead for the next group: the group's own
// cells lie from a little before its cell (its name) up to the next group.
// Addresses are compared as numbers: the groups are separate blocks.
constexpr std::uintptr_t kGroupLead = 256;
constexpr std::uintptr_t kGroupSpanMax = 8192;
constexpr std::uintptr_t kLineSize = 64;

unsigned char fold(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// The hash of a name, as the name tables hash theirs.
std::uint32_t name_hash(const char *name) {
  return text_fold_hash(name, std::strlen(name));
}

// A prefetch has no effect the compiler can see, so a function that only
// prefetches may be dropped as having no effect: the ones here are always
// expanded where they are called.
#if defined(__GNUC__) || defined(__clang__)
#define DADOZ_PREFETCH_INLINE __attribute__((always_inline)) inline
#else
#define DADOZ_PREFETCH_INLINE inline
#endif

DADOZ_PREFETCH_INLINE void prefetch(std::uintptr_t address) {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(reinterpret_cast<const void *>(address));
#else
  (void)address;
#endif
}

// The memory of group `number` of the `used` groups (from 1): its cells lie
// from a little before the group's cell (its name) up to the next group's.
// Empty for a number past the last group.
struct Span {
  std::uintptr_t from = 0;
  std::uintptr_t to = 0;
};

Span group_span(Group *const *groups, std::size_t used, std::size_t number) {
  if (number == 0 || number > used) return {};
  const auto from = reinterpret_cast<std::uintptr_t>(groups[number]);
  const auto to = number + 1 <= used ? reinterpret_cast<std::uintptr_t>(groups[number + 1]) : from;
  const std::uintptr_t span = to > from && to - from <= kGroupSpanMax ? to - from : kLineSize;
  return {from > kGroupLead ? from - kGroupLead : from, from + span};
}

}  // namespace

bool same_name(const char *a, const char *b) {
  if (a == nullptr || b == nullptr) return a == b;
  const unsigned char *x = reinterpret_cast<const unsigned char *>(a);
  const unsigned char *y = reinterpret_cast<const unsigned char *>(b);
  for (;; ++x, ++y) {
    if (fold(*x) != fold(*y)) return false;
    if (*x == 0) return true;
  }
}

GroupIndex::~GroupIndex() {
  clear();
}

void GroupIndex::clear() {
  mem_free(slots_);
  slots_ = nullptr;
  capacity_ = 0;
  used_ = 0;
  mem_free(groups_);
  groups_ = nullptr;
  groups_capacity_ = 0;
  last_ = 0;
  fetch_from_ = 0;
  fetch_to_ = 0;
}

bool GroupIndex::grow_slots(std::size_t capacity) {
  if (capacity == 0) capacity = capacity_ == 0 ? 16 : capacity_ * 2;
  Slot *slots = static_cast<Slot *>(mem_calloc(capacity * sizeof(Slot)));
  if (slots == nullptr) return false;
  for (std::size_t i = 0; i < capacity_; ++i) {
    if (slots_[i].number == 0) continue;
    std::size_t at = slots_[i].hash & (capacity - 1);
    while (slots[at].number != 0) at = (at + 1) & (capacity - 1);
    slots[at] = slots_[i];
  }
  mem_free(slots_);
  slots_ = slots;
  capacity_ = capacity;
  return true;
}

bool GroupIndex::grow_groups(std::size_t capacity) {
  if (capacity == 0) capacity = groups_capacity_ == 0 ? 16 : groups_capacity_ * 2;
  auto **groups = static_cast<Group **>(mem_alloc(capacity * sizeof(Group *)));
  if (groups == nullptr) return false;
  if (groups_capacity_ != 0) std::memcpy(groups, groups_, groups_capacity_ * sizeof(Group *));
  mem_free(groups_);
  groups_ = groups;
  groups_capacity_ = capacity;
  return true;
}

bool GroupIndex::reserve_one() {
  // Entry 0 of groups_ is not used: the next group takes entry used_ + 1.
  return ((used_ + 1) * 2 <= capacity_ || grow_slots()) &&
         (used_ + 2 <= groups_capacity_ || grow_groups());
}

bool GroupIndex::reserve(std::size_t count) {
  std::size_t capacity = 16;
  while (capacity < (count + 1) * 2) capacity *= 2;
  return (capacity <= capacity_ || grow_slots(capacity)) &&
         (count + 1 <= groups_capacity_ || grow_groups(count + 1));
}

bool GroupIndex::add(const char *name, Group *group) {
  if (name == nullptr || group == nullptr) return true;
  return add(name, name_hash(name), group);
}

bool GroupIndex::add(const char *name, std::uint32_t hash, Group *group) {
  if (name == nullptr || group == nullptr) return true;
  // A group of an equal name is looked for in the table only (find() would
  // also move the walk and fetch memory ahead).
  for (std::size_t at = hash & (capacity_ - 1); capacity_ != 0 && slots_[at].number != 0;
       at = (at + 1) & (capacity_ - 1)) {
    if (slots_[at].hash == hash && named(slots_[at].number, name) != nullptr) return true;
  }
  if (!reserve_one()) return false;
  std::size_t at = hash & (capacity_ - 1);
  while (slots_[at].number != 0) at = (at + 1) & (capacity_ - 1);
  ++used_;
  groups_[used_] = group;
  slots_[at] = Slot{hash, static_cast<std::uint32_t>(used_)};
  return true;
}

Group *GroupIndex::named(std::size_t number, const char *name) const {
  if (number == 0 || number > used_) return nullptr;
  Group *group = groups_[number];
  const String *own = group->name;
  return own != nullptr && same_name(own->text, name) ? group : nullptr;
}

void GroupIndex::fetch_on(bool all) const {
  // So many lines at a time that the fetches do not queue up behind each
  // other and hold the lookup up.
  constexpr int kLinesAtOnce = 16;
  for (int i = 0; (all || i < kLinesAtOnce) && fetch_from_ < fetch_to_; ++i) {
    prefetch(fetch_from_);
    fetch_from_ += kLineSize;
  }
}

Group *GroupIndex::find(const char *name) const {
  if (name == nullptr || capacity_ == 0) return nullptr;
  if (Group *group = named(last_, name)) {
    fetch_on(false);
    return group;
  }
  if (Group *group = named(last_ + 1, name)) {
    // A walk in file order: the group after this one comes next. Its cells
    // are fetched a part at a time, over this lookup and those that follow.
    ++last_;
    const Span next = group_span(groups_, used_, last_ + 1);
    fetch_from_ = next.from;
    fetch_to_ = next.to;
    fetch_on(false);
    return group;
  }
  const std::uint32_t hash = name_hash(name);
  for (std::size_t at = hash & (capacity_ - 1);; at = (at + 1) & (capacity_ - 1)) {
    const Slot &slot = slots_[at];
    if (slot.number == 0) return nullptr;
    if (slot.hash != hash) continue;
    // The caller goes on to the group's components: all of the group's
    // cells are asked for at once rather than one after another.
    const Span own = group_span(groups_, used_, slot.number);
    fetch_from_ = own.from;
    fetch_to_ = own.to;
    fetch_on(true);
    if (Group *group = named(slot.number, name)) {
      last_ = slot.number;
      return group;
    }
  }
}

}  // namespace dadoz
