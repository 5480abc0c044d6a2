// The items of a record file (products, registry entries) in file order,
// with an index by name.
//
// Each item sits in a node that also holds a copy of its name (in the
// node's own block) and the name's hash. The nodes form a doubly linked list
// in file order; the nodes of one name (compared without regard to ASCII
// letter case) form a second list, whose first node is found through an
// open table of (hash, first node) pairs: a lookup reads one slot of the
// table (probing on while the hashes differ) and then the node itself. The
// first node's same_prev points at the last node of its name, so the last
// node is one step away. Finding the first or the last node of a name,
// appending and removing a node cost the same however many items the file
// holds.
//
// The list never holds more than kRecordListMax nodes, so its count always
// fits the files' 16-bit count.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dadoz {

struct RecordNode {
  RecordNode *prev;  // file order
  RecordNode *next;
  // Nodes of the same name, file order: same_next ends in null; same_prev
  // of the first node of the name is the last node of the name.
  RecordNode *same_prev;
  RecordNode *same_next;
  char *name;          // copy of the item's name, held in the node's block after it
  void *item;          // owned by whoever owns the list (the file handle)
  std::uint32_t hash;  // of the case-folded name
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

  // Unlinks and frees the node and its name copy; gives its item, which the
  // caller now owns.
  void *remove(RecordNode *node) noexcept;

 private:
  // One name's entry: the hash of its folded name and its first node (null:
  // the slot is free).
  struct Slot {
    std::uint32_t hash;
    RecordNode *first;
  };

  // The slot of the name, or the free slot where it would go; null only
  // while there is no table.
  Slot *find_slot(const char *name, std::uint32_t hash) const noexcept;
  bool grow() noexcept;
  void free_slot(Slot *slot) noexcept;

  RecordNode *first_ = nullptr;
  RecordNode *last_ = nullptr;
  std::uint16_t count_ = 0;
  Slot *slots_ = nullptr;
  std::size_t capacity_ = 0;  // a power of two, or 0 before the first append
  std::size_t used_ = 0;      // slots holding a name
};

}  // namespace dadoz
