// The items of a record file (products, registry entries) in file order,
// with an index by name.
//
// Each item sits in a node that also holds a copy of its name (in the
// node's own block). The nodes form
// a doubly linked list in file order; the nodes of one name (compared without
// regard to ASCII letter case) form a second doubly linked list, reached
// through a hash table of names. So finding the first or the last node of a
// name, appending and removing a node cost the same however many items the
// file holds.
//
// The list never holds more than kRecordListMax nodes, so its count always
// fits the files' 16-bit count.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dadoz {

struct RecordNameGroup;

struct RecordNode {
  RecordNode *prev;  // file order
  RecordNode *next;
  RecordNode *same_prev;  // nodes of the same name, file order
  RecordNode *same_next;
  RecordNameGroup *group;
  char *name;  // copy of the item's name, held in the node's block after it
  void *item;  // owned by whoever owns the list (the file handle)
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
  RecordNameGroup *find_group(const char *name, std::uint32_t hash) const noexcept;
  bool grow() noexcept;

  RecordNode *first_ = nullptr;
  RecordNode *last_ = nullptr;
  std::uint16_t count_ = 0;
  RecordNameGroup **buckets_ = nullptr;
  std::size_t bucket_count_ = 0;  // a power of two, or 0 before the first append
  std::size_t group_count_ = 0;
};

}  // namespace dadoz
