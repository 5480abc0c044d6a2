#include "products/record_list.h"

#include <cstring>

#include "runtime/alloc.h"
#include "runtime/chain.h"
#include "runtime/text.h"

namespace dadoz {

namespace {

constexpr std::size_t kInitialSlots = 16;

const char *or_empty(const char *name) noexcept {
  return name == nullptr ? "" : name;
}

}  // namespace

RecordList::~RecordList() {
  RecordNode *node = first_;
  while (node != nullptr) {
    RecordNode *next = node->next;
    mem_free(node);
    node = next;
  }
  mem_free(slots_);
}

RecordList::Slot *RecordList::find_slot(const char *name, std::uint32_t hash) const noexcept {
  if (capacity_ == 0) return nullptr;
  const std::size_t mask = capacity_ - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    Slot *slot = &slots_[at];
    if (slot->first == nullptr) return slot;
    if (slot->hash == hash && text_equal_nocase(slot->first->name, name)) return slot;
  }
}

RecordNode *RecordList::find_first(const char *name) const noexcept {
  name = or_empty(name);
  const Slot *slot = find_slot(name, text_fold_hash(name));
  return slot == nullptr ? nullptr : slot->first;
}

RecordNode *RecordList::find_last(const char *name) const noexcept {
  name = or_empty(name);
  const Slot *slot = find_slot(name, text_fold_hash(name));
  return slot == nullptr || slot->first == nullptr ? nullptr : slot->first->same_prev;
}

bool RecordList::grow() noexcept {
  const std::size_t capacity = capacity_ == 0 ? kInitialSlots : capacity_ * 2;
  auto *fresh = static_cast<Slot *>(mem_calloc(capacity * sizeof(Slot)));
  if (fresh == nullptr) return false;
  const std::size_t mask = capacity - 1;
  for (std::size_t i = 0; i < capacity_; ++i) {
    if (slots_[i].first == nullptr) continue;
    std::size_t at = slots_[i].hash & mask;
    while (fresh[at].first != nullptr) at = (at + 1) & mask;
    fresh[at] = slots_[i];
  }
  mem_free(slots_);
  slots_ = fresh;
  capacity_ = capacity;
  return true;
}

// Empties the slot and moves later slots of the same probe run back into
// the gap, so that every name stays reachable from its home slot without
// markers of removed names.
void RecordList::free_slot(Slot *slot) noexcept {
  const std::size_t mask = capacity_ - 1;
  std::size_t hole = static_cast<std::size_t>(slot - slots_);
  for (std::size_t at = (hole + 1) & mask; slots_[at].first != nullptr; at = (at + 1) & mask) {
    const std::size_t home = slots_[at].hash & mask;
    // The entry may move into the hole when the hole lies on its probe path
    // (from its home slot up to where it sits).
    if (((at - home) & mask) >= ((at - hole) & mask)) {
      slots_[hole] = slots_[at];
      hole = at;
    }
  }
  slots_[hole] = Slot{0, nullptr};
  --used_;
}

RecordNode *RecordList::append(const char *name, void *item) noexcept {
  if (full()) return nullptr;
  name = or_empty(name);
  // The table is kept at most half full. When it cannot grow, a table that
  // exists keeps serving (only longer probes) while a free slot is left
  // besides the new name's; an empty one cannot.
  if ((used_ + 1) * 2 > capacity_ && !grow() && used_ + 2 > capacity_) return nullptr;

  // The name's copy follows the node in the same block, so a lookup that
  // compares it reads the node's own memory.
  const std::size_t length = std::strlen(name);
  auto *node = static_cast<RecordNode *>(mem_alloc(sizeof(RecordNode) + length + 1));
  if (node == nullptr) return nullptr;
  *node = RecordNode{};
  char *copy = reinterpret_cast<char *>(node + 1);
  std::memcpy(copy, name, length + 1);

  const std::uint32_t hash = text_fold_hash(name);
  node->name = copy;
  node->item = item;
  node->hash = hash;
  Slot *slot = find_slot(name, hash);
  if (slot->first == nullptr) {
    *slot = Slot{hash, node};
    node->same_prev = node;
    ++used_;
  } else {
    RecordNode *first = slot->first;
    RecordNode *last = first->same_prev;
    last->same_next = node;
    node->same_prev = last;
    first->same_prev = node;
  }

  chain_append(first_, last_, node);
  ++count_;
  return node;
}

void *RecordList::remove(RecordNode *node) noexcept {
  if (node == nullptr) return nullptr;
  Slot *slot = find_slot(node->name, node->hash);
  RecordNode *first = slot->first;
  if (node == first) {
    if (node->same_next == nullptr) {
      free_slot(slot);
    } else {
      node->same_next->same_prev = node->same_prev;  // the last node
      slot->first = node->same_next;
    }
  } else {
    node->same_prev->same_next = node->same_next;
    if (node->same_next != nullptr)
      node->same_next->same_prev = node->same_prev;
    else
      first->same_prev = node->same_prev;
  }

  chain_unlink(first_, last_, node);
  --count_;

  void *item = node->item;
  mem_free(node);
  return item;
}

}  // namespace dadoz
