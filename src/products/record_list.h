// The items of a record file (products, registry entries) in file order,
// with an index by name.
//
// Each item sits in a node that also holds a copy of its name (in the
// node's own block). The nodes form a doubly linked list in file order; the
// nodes of one name (compared without regard to ASCII letter case) form a
// second list, whose first node is found through an open table. The first
// node's same_prev points at the last node of its name, so the last node is
// one step away. Finding the first or the last node of a name, appending and
// removing a node cost the same however many items the file holds.
//
// The index is kept small, so that a lookup's one read at a random place
// usually finds it in a cache: every node has a 16-bit number, and a slot
// of the table is 32 bits, the upper half of the name's hash beside the
// number of the name's first node (0: the slot is free). Two arrays indexed
// by number hold each node's address and its name's full hash (which moves
// the slots when the table grows or a name leaves it, without reading the
// nodes). Numbers are given out in the order of the appends and reused
// after removals.
//
// A lookup first tries the node after the one the lookup before it found
// (walks in file order ask for that one) and reads the table only when that
// is not the node asked for. It also starts fetching the memory its caller
// reads next (see record_list.cc): the found item's values, or, in a walk
// in file order, the next items.
//
// The list never holds more than kRecordListMax nodes, so its count always
// fits the files' 16-bit count.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/cell.h"

namespace dadoz {

struct RecordNode {
  RecordNode *prev;  // file order
  RecordNode *next;
  // Nodes of the same name, file order: same_next ends in null; same_prev
  // of the first node of the name is the last node of the name.
  RecordNode *same_prev;
  RecordNode *same_next;
  char *name;           // copy of the item's name, held in the node's block after it
  void *item;           // owned by whoever owns the list (the file handle)
  std::uint32_t hash;   // of the case-folded name
  std::uint16_t index;  // the node's number in the list's index (1 or more)
};

inline constexpr std::uint16_t kRecordListMax = 65535;

class RecordList {
 public:
  RecordList() = default;
  ~RecordList();  // frees the nodes and the index, not the items
  RecordList(const RecordList &) = delete;
  RecordList &operator=(const RecordList &) = delete;

  // The first node in file order (walk on with node->next); null when empty.
  RecordNode *first() const noexcept { return first_; }
  RecordNode *last() const noexcept { return last_; }
  std::uint16_t count() const noexcept { return count_; }
  bool full() const noexcept { return count_ == kRecordListMax; }

  // The first / last node whose name equals `name` without regard to ASCII
  // letter case (null is taken as ""); null when there is none.
  RecordNode *find_first(const char *name) const noexcept;
  RecordNode *find_last(const char *name) const noexcept;

  // Appends a node holding a copy of `name` (null is taken as "") and
  // `item`. Null when memory runs out or the list is full; nothing changed.
  RecordNode *append(const char *name, void *item) noexcept;
  // The same for a name of `length` characters (none of them zero, the
  // text terminated after them) whose text_fold_hash is `hash`, as an atom
  // holds them.
  RecordNode *append(const char *name, std::size_t length, std::uint32_t hash, void *item) noexcept;

  // Makes room for `count` names in all, so that appending that many does
  // not grow the index step by step. False when memory runs out (the list
  // holds the same names and stays usable).
  bool reserve(std::size_t count) noexcept;
  // Unlinks and frees the node and its name copy; gives its item, which the
  // caller now owns.
  void *remove(RecordNode *node) noexcept;

 private:
  // A slot: the upper 16 bits of the hash, then the number of the name's
  // first node in the lower 16 bits; 0 is a free slot.
  using Slot = std::uint32_t;

  // The slot of the name, or the free slot where it would go; null only
  // while there is no table.
  Slot *find_slot(const char *name, std::uint32_t hash) const noexcept;
  RecordNode *find(const char *name, bool last) const noexcept;
  // Grow the table to `capacity` slots (a power of two), or the arrays by
  // number to `numbers` entries (at most kRecordListMax + 1); 0 doubles
  // them. False when memory runs out, nothing changed.
  bool grow_slots(std::size_t capacity = 0) noexcept;
  bool grow_numbers(std::size_t numbers = 0) noexcept;
  void free_slot(Slot *slot) noexcept;
  RecordNode *alloc_node(std::size_t name_length) noexcept;

  RecordNode *first_ = nullptr;
  RecordNode *last_ = nullptr;
  std::uint16_t count_ = 0;
  Slot *slots_ = nullptr;
  std::size_t capacity_ = 0;  // a power of two, or 0 before the first append
  std::size_t used_ = 0;      // slots holding a name
  // By number (entry 0 unused): the node, and the hash of its name. A free
  // number's node is null and its hash holds the next free number (0 ends
  // the chain). Both arrays lie in one block.
  RecordNode **nodes_ = nullptr;
  std::uint32_t *hashes_ = nullptr;
  std::size_t numbers_ = 0;        // entries of the two arrays
  std::size_t numbers_used_ = 0;   // numbers given out so far (the highest one)
  std::uint32_t free_number_ = 0;  // first free number below numbers_used_, or 0
  // The node after the one the last lookup found (walks in file order ask
  // for it next), or null.
  mutable RecordNode *following_ = nullptr;
  // The chunks of the nodes made while a file is read (see alloc_node).
  CellArena node_cells_;
};

}  // namespace dadoz
