#include "maps/group_index.h"

#include "maps/map_records.h"
#include "runtime/alloc.h"
#include "runtime/string_value.h"

namespace dadoz {
namespace {

unsigned char fold(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// FNV-1a over the folded bytes.
std::uint32_t name_hash(const char *name) {
  std::uint32_t h = 2166136261u;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(name); *p != 0; ++p) {
    h ^= fold(*p);
    h *= 16777619u;
  }
  return h;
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
}

bool GroupIndex::grow() {
  const std::size_t capacity = capacity_ == 0 ? 16 : capacity_ * 2;
  Slot *slots = static_cast<Slot *>(mem_calloc(capacity * sizeof(Slot)));
  if (slots == nullptr) return false;
  for (std::size_t i = 0; i < capacity_; ++i) {
    if (slots_[i].group == nullptr) continue;
    std::size_t at = slots_[i].hash & (capacity - 1);
    while (slots[at].group != nullptr) at = (at + 1) & (capacity - 1);
    slots[at] = slots_[i];
  }
  mem_free(slots_);
  slots_ = slots;
  capacity_ = capacity;
  return true;
}

bool GroupIndex::reserve_one() {
  return (used_ + 1) * 2 <= capacity_ || grow();
}

bool GroupIndex::add(const char *name, Group *group) {
  if (name == nullptr || group == nullptr) return true;
  if (find(name) != nullptr) return true;
  if (!reserve_one()) return false;
  const std::uint32_t hash = name_hash(name);
  std::size_t at = hash & (capacity_ - 1);
  while (slots_[at].group != nullptr) at = (at + 1) & (capacity_ - 1);
  slots_[at] = Slot{hash, group};
  ++used_;
  return true;
}

Group *GroupIndex::find(const char *name) const {
  if (name == nullptr || capacity_ == 0) return nullptr;
  const std::uint32_t hash = name_hash(name);
  for (std::size_t at = hash & (capacity_ - 1);; at = (at + 1) & (capacity_ - 1)) {
    const Slot &slot = slots_[at];
    if (slot.group == nullptr) return nullptr;
    const String *own = slot.group->name;
    if (slot.hash == hash && own != nullptr && same_name(own->text, name)) return slot.group;
  }
}

}  // namespace dadoz
