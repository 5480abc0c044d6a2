// The MultiQueue (tag "MultiQueue"): a doubly linked queue with a cursor,
// the token stream's look-ahead.
//
// Entries are bidirectional nodes holding the queued values. The cursor is a
// node whose value is the entry it stands on, or null before the first
// entry. One cursor is made and used.
#pragma once

#include "runtime/bilist.h"
#include "runtime/cell.h"

namespace dadoz {

struct MultiQueue {
  BiNode *first;           // first entry, or null
  BiNode *last;            // last entry, or null
  BiNode *cursors;         // the first cursor node
  BiNode *current_cursor;  // the cursor in use
};

// An empty queue with one cursor standing before the start; null when memory
// runs out.
MultiQueue *multiqueue_create(Context *context) noexcept;

// A new entry at the end; the cursor moves onto it. False when memory runs
// out (queue unchanged).
bool multiqueue_append(Context *context, MultiQueue *queue, Value value) noexcept;

// The value of the entry after the cursor (the first entry when the cursor is
// before the start), the cursor moving onto it; null when there is no such
// entry (the cursor stays). A queued null value also gives null; use
// multiqueue_has_next to tell the two apart.
Value multiqueue_next(Context *context, MultiQueue *queue) noexcept;

// True when there is an entry after the cursor.
bool multiqueue_has_next(Context *context, const MultiQueue *queue) noexcept;

// The cursor moves to the previous entry, or before the start from the first
// entry; before the start nothing happens.
void multiqueue_back(Context *context, MultiQueue *queue) noexcept;

// Releases every entry (calling `release`, if any, on its value), the cursor
// nodes and the queue.
void multiqueue_release(Context *context, MultiQueue *queue, ReleaseFn release) noexcept;

}  // namespace dadoz
