// Bidirectional lists with a cursor (tags "bidirectional list",
// "bidirectional node").
//
// Every operation gives nothing and does nothing when the context or the list
// is missing. When memory for a new node runs out the operation gives null
// and the list is unchanged. A list holds at most 65535 nodes (its count is
// 16-bit); adding beyond that is refused like a failed allocation.
#pragma once

#include <cstdint>

#include "runtime/cell.h"

namespace dadoz {

struct BiNode {
  Value value;
  BiNode *previous;
  BiNode *next;
};

struct BiList {
  BiNode *first;   // null when empty
  BiNode *last;    // null when empty
  BiNode *cursor;  // the node bilist_next delivers next; null past the end
  bool forward;    // always set: iteration runs from first to last
  std::uint16_t count;
};

inline constexpr std::uint16_t kBiListMaxCount = 65535;

// An empty list with the forward flag set.
BiList *bilist_create(Context *context) noexcept;

// A new node holding `value` at the end. When the list was empty or the
// cursor had run past the end, the cursor is set to the new node.
BiNode *bilist_append(Context *context, BiList *list, Value value) noexcept;

// A new node before the cursor (the cursor stays on its node); in an empty
// list or with the cursor past the end the node is appended and becomes the
// cursor.
BiNode *bilist_insert(Context *context, BiList *list, Value value) noexcept;

// The cursor goes to the first node.
void bilist_rewind(Context *context, BiList *list) noexcept;

// The value at the cursor, the cursor moving on. Past the end: null, and the
// cursor goes to the first node so the next pass starts by itself.
Value bilist_next(Context *context, BiList *list) noexcept;

// The cursor moves one node back; past the end, to the last node.
void bilist_back(Context *context, BiList *list) noexcept;

// Removes the node at the cursor, calling `release` (if any) on its value;
// the cursor moves to the node that followed. False when the cursor is past
// the end (nothing removed).
bool bilist_remove(Context *context, BiList *list, ReleaseFn release) noexcept;

// Number of nodes.
std::uint16_t bilist_count(Context *context, const BiList *list) noexcept;

// Releases every value with `release` (if any), every node and the list.
void bilist_release(Context *context, BiList *list, ReleaseFn release) noexcept;

}  // namespace dadoz
