#include "products/record_list.h"

#include <cstring>

#include "runtime/alloc.h"
#include "runtime/cell.h"
#include "runtime/chain.h"
#include "runtime/text.h"
#include "runtime/word_bytes.h"

namespace dadoz {

namespace {

constexpr std::size_t kInitialSlots = 16;
constexpr std::size_t kInitialNumbers = 16;
// Numbers 1 to kRecordListMax, entry 0 unused.
constexpr std::size_t kMostNumbers = std::size_t{kRecordListMax} + 1;

constexpr std::uint32_t kNumberMask = 0xFFFFu;
constexpr std::uint32_t kTagMask = 0xFFFF0000u;

const char *or_empty(const char *name) noexcept {
  return name == nullptr ? "" : name;
}

void free_node(RecordNode *node) noexcept {
  cell_release(nullptr, node);
}

// Addresses are compared as numbers: the items are separate blocks.
constexpr std::uintptr_t kLineSize = 64;
// The farthest the next item may lie after an item for the memory between
// them to be taken as the next item's cells.
constexpr std::uintptr_t kRecordSpanMax = 2048;
// How much memory before an item is fetched with it when the item before it
// is not at hand.
constexpr std::uintptr_t kRecordLead = 640;

// A prefetch has no effect the compiler can see, so a function that only
// prefetches may be dropped as having no effect: the ones here are always
// expanded where they are called.
#if defined(__GNUC__) || defined(__clang__)
#define DADOZ_PREFETCH_INLINE __attribute__((always_inline)) inline
#else
#define DADOZ_PREFETCH_INLINE inline
#endif

DADOZ_PREFETCH_INLINE void prefetch(std::uintptr_t address) noexcept {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(reinterpret_cast<const void *>(address));
#else
  (void)address;
#endif
}

DADOZ_PREFETCH_INLINE std::uintptr_t address_of(const void *block) noexcept {
  return reinterpret_cast<std::uintptr_t>(block);
}

// Fetches the lines from just after `from` up to and including `to`.
DADOZ_PREFETCH_INLINE void prefetch_between(std::uintptr_t from, std::uintptr_t to) noexcept {
  for (std::uintptr_t line = from + kLineSize; line <= to; line += kLineSize) prefetch(line);
}

// The memory a lookup fetches ahead. A load makes each item after its
// values, item after item in file order, so the memory between an item and
// the one before it is the item with its values.
//
// Callers often go through a file in file order (a listing, then a field of
// each item). When a lookup finds the node after the one found before, the
// next item and the one after it (of much the same size) are fetched, so
// that their memory has arrived by the time they are asked for. Any other
// lookup fetches the found node's own item, whose values it is about to
// read, and the next node, which the next lookup tries first.
DADOZ_PREFETCH_INLINE void prefetch_around(const RecordNode *node, bool walking) noexcept {
  const std::uintptr_t at = address_of(node->item);
  const RecordNode *next = node->next;
  if (!walking) {
    if (at > kRecordLead) prefetch_between(at - kRecordLead, at);
    if (next != nullptr) prefetch(address_of(next));
    return;
  }
  if (next == nullptr) return;
  const std::uintptr_t to = address_of(next->item);
  if (to > at && to - at <= kRecordSpanMax) {
    prefetch_between(at, to + (to - at));
  } else {
    prefetch(to);
  }
}

}  // namespace

// A node's block is laid out like a cell's. While a file is read (a cell
// arena is current), the nodes come from chunks of the list's own, one after
// the other, so that a walk in file order reads them side by side; other
// nodes come from the heap. The release tells them apart.
RecordNode *RecordList::alloc_node(std::size_t name_length) noexcept {
  const CellArenaScope scope(cell_detail::current_arena != nullptr ? &node_cells_ : nullptr);
  unsigned char *block =
      cell_block_alloc(kCellPrefixSize + sizeof(RecordNode) + name_length + 1, false);
  return block == nullptr ? nullptr : reinterpret_cast<RecordNode *>(block + kCellPrefixSize);
}

RecordList::~RecordList() {
  RecordNode *node = first_;
  while (node != nullptr) {
    RecordNode *next = node->next;
    free_node(node);
    node = next;
  }
  mem_free(slots_);
  mem_free(nodes_);
  cell_arena_release(&node_cells_);
}

RecordList::Slot *RecordList::find_slot(const char *name, std::uint32_t hash) const noexcept {
  if (capacity_ == 0) return nullptr;
  const std::size_t mask = capacity_ - 1;
  const std::uint32_t tag = hash & kTagMask;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    Slot *slot = &slots_[at];
    const Slot held = *slot;
    if (held == 0) return slot;
    if ((held & kTagMask) == tag && text_equal_nocase(nodes_[held & kNumberMask]->name, name)) {
      return slot;
    }
  }
}

RecordNode *RecordList::find(const char *name, bool last) const noexcept {
  name = or_empty(name);
  const std::uint32_t hash = text_fold_hash(name);
  // The node after the one found last is tried first: when it has the name
  // and is the node asked for (the first node of its name is the one whose
  // same_prev does not lead back to it), the table is not read.
  RecordNode *node = following_;
  const bool walking = node != nullptr && node->hash == hash &&
                       text_equal_nocase(node->name, name) &&
                       (last ? node->same_next == nullptr : node->same_prev->same_next != node);
  if (!walking) {
    const Slot *slot = find_slot(name, hash);
    if (slot == nullptr || *slot == 0) return nullptr;
    node = nodes_[*slot & kNumberMask];
    if (last) node = node->same_prev;
  }
  following_ = node->next;
  prefetch_around(node, walking);
  return node;
}

RecordNode *RecordList::find_first(const char *name) const noexcept {
  return find(name, false);
}

RecordNode *RecordList::find_last(const char *name) const noexcept {
  return find(name, true);
}

bool RecordList::grow_slots(std::size_t capacity) noexcept {
  if (capacity == 0) capacity = capacity_ == 0 ? kInitialSlots : capacity_ * 2;
  auto *fresh = static_cast<Slot *>(mem_calloc(capacity * sizeof(Slot)));
  if (fresh == nullptr) return false;
  const std::size_t mask = capacity - 1;
  for (std::size_t i = 0; i < capacity_; ++i) {
    const Slot held = slots_[i];
    if (held == 0) continue;
    std::size_t at = hashes_[held & kNumberMask] & mask;
    while (fresh[at] != 0) at = (at + 1) & mask;
    fresh[at] = held;
  }
  mem_free(slots_);
  slots_ = fresh;
  capacity_ = capacity;
  return true;
}

bool RecordList::grow_numbers(std::size_t numbers) noexcept {
  if (numbers == 0) numbers = numbers_ == 0 ? kInitialNumbers : numbers_ * 2;
  if (numbers > kMostNumbers) numbers = kMostNumbers;
  // One block: the node addresses, then the hashes.
  void *block = mem_alloc(numbers * (sizeof(RecordNode *) + sizeof(std::uint32_t)));
  if (block == nullptr) return false;
  auto *nodes = static_cast<RecordNode **>(block);
  auto *hashes = reinterpret_cast<std::uint32_t *>(nodes + numbers);
  if (numbers_ != 0) {
    std::memcpy(nodes, nodes_, numbers_ * sizeof(RecordNode *));
    std::memcpy(hashes, hashes_, numbers_ * sizeof(std::uint32_t));
  }
  mem_free(nodes_);
  nodes_ = nodes;
  hashes_ = hashes;
  numbers_ = numbers;
  return true;
}

bool RecordList::reserve(std::size_t count) noexcept {
  if (count > kRecordListMax) count = kRecordListMax;
  // The table stays at most half full; number 0 is not used.
  std::size_t capacity = kInitialSlots;
  while (capacity < count * 2) capacity *= 2;
  if (capacity > capacity_ && !grow_slots(capacity)) return false;
  return numbers_ >= count + 1 || grow_numbers(count + 1);
}

// Empties the slot and moves later slots of the same probe run back into
// the gap, so that every name stays reachable from its home slot without
// markers of removed names.
void RecordList::free_slot(Slot *slot) noexcept {
  const std::size_t mask = capacity_ - 1;
  std::size_t hole = static_cast<std::size_t>(slot - slots_);
  for (std::size_t at = (hole + 1) & mask; slots_[at] != 0; at = (at + 1) & mask) {
    const std::size_t home = hashes_[slots_[at] & kNumberMask] & mask;
    // The entry may move into the hole when the hole lies on its probe path
    // (from its home slot up to where it sits).
    if (((at - home) & mask) >= ((at - hole) & mask)) {
      slots_[hole] = slots_[at];
      hole = at;
    }
  }
  slots_[hole] = 0;
  --used_;
}

RecordNode *RecordList::append(const char *name, void *item) noexcept {
  name = or_empty(name);
  const std::size_t length = std::strlen(name);
  return append(name, length, text_fold_hash(name, length), item);
}

RecordNode *RecordList::append(const char *name, std::size_t length, std::uint32_t hash,
                               void *item) noexcept {
  if (full()) return nullptr;
  // The table is kept at most half full. When it cannot grow, a table that
  // exists keeps serving (only longer probes) while a free slot is left
  // besides the new name's; an empty one cannot.
  if ((used_ + 1) * 2 > capacity_ && !grow_slots() && used_ + 2 > capacity_) return nullptr;
  if (free_number_ == 0 && numbers_used_ + 1 >= numbers_ && !grow_numbers()) return nullptr;

  // The name's copy follows the node in the same block, so a lookup that
  // compares it reads the node's own memory.
  RecordNode *node = alloc_node(length);
  if (node == nullptr) return nullptr;
  *node = RecordNode{};
  char *copy = reinterpret_cast<char *>(node + 1);
  copy_bytes(copy, name, length);
  copy[length] = '\0';

  std::uint32_t number = free_number_;
  if (number != 0) {
    free_number_ = hashes_[number];
  } else {
    number = static_cast<std::uint32_t>(++numbers_used_);
  }
  nodes_[number] = node;
  hashes_[number] = hash;
  node->name = copy;
  node->item = item;
  node->hash = hash;
  node->index = static_cast<std::uint16_t>(number);

  Slot *slot = find_slot(name, hash);
  if (*slot == 0) {
    *slot = (hash & kTagMask) | number;
    node->same_prev = node;
    ++used_;
  } else {
    RecordNode *first = nodes_[*slot & kNumberMask];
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
  RecordNode *first = nodes_[*slot & kNumberMask];
  if (node == first) {
    if (node->same_next == nullptr) {
      free_slot(slot);
    } else {
      node->same_next->same_prev = node->same_prev;  // the last node
      *slot = (*slot & kTagMask) | node->same_next->index;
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
  if (following_ == node) following_ = nullptr;

  const std::uint32_t number = node->index;
  nodes_[number] = nullptr;
  hashes_[number] = free_number_;
  free_number_ = number;

  void *item = node->item;
  free_node(node);
  return item;
}

}  // namespace dadoz
