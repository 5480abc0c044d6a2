/*
 * Keeps values in a doubly linked chain that a reader can step through forwards and backwards
 * without removing anything. The position is held indirectly: the cursor node's value is the entry
 * it stands on, and reading gives the entry after that one. A null there means the place before
 * the first entry, so reading starts from `first`. Entries stay in the chain until the whole queue
 * is released.
 */
#include "runtime/multiqueue.h"

namespace dadoz {

namespace {

BiNode *new_node(Context *context, Value value) noexcept {
  auto *node = static_cast<BiNode *>(cell_alloc(context, sizeof(BiNode), "bidirectional node"));
  if (node != nullptr) *node = BiNode{value, nullptr, nullptr};
  return node;
}

// The entry the cursor stands on; null before the start.
BiNode *cursor_entry(const MultiQueue *queue) noexcept {
  return static_cast<BiNode *>(queue->current_cursor->value);
}
void set_cursor_entry(MultiQueue *queue, BiNode *entry) noexcept {
  queue->current_cursor->value = entry;
}

}  // namespace

MultiQueue *multiqueue_create(Context *context) noexcept {
  auto *queue = static_cast<MultiQueue *>(cell_alloc(context, sizeof(MultiQueue), "MultiQueue"));
  if (queue == nullptr) return nullptr;
  BiNode *cursor = new_node(context, nullptr);
  if (cursor == nullptr) {
    cell_release(context, queue);
    return nullptr;
  }
  *queue = MultiQueue{nullptr, nullptr, cursor, cursor};
  return queue;
}

bool multiqueue_append(Context *context, MultiQueue *queue, Value value) noexcept {
  if (context == nullptr || queue == nullptr) return false;
  BiNode *entry = new_node(context, value);
  if (entry == nullptr) return false;
  entry->previous = queue->last;
  if (queue->last != nullptr) {
    queue->last->next = entry;
  } else {
    queue->first = entry;
  }
  queue->last = entry;
  // The new entry counts as already read: after appending A and B nothing is next, and one step
  // back makes B the next value. A cursor further back skips any entries in between.
  set_cursor_entry(queue, entry);
  return true;
}

bool multiqueue_has_next(Context *context, const MultiQueue *queue) noexcept {
  if (context == nullptr || queue == nullptr) return false;
  BiNode *at = cursor_entry(queue);
  return (at == nullptr ? queue->first : at->next) != nullptr;
}

Value multiqueue_next(Context *context, MultiQueue *queue) noexcept {
  if (context == nullptr || queue == nullptr) return nullptr;
  BiNode *at = cursor_entry(queue);
  BiNode *next = at == nullptr ? queue->first : at->next;
  if (next == nullptr) return nullptr;
  set_cursor_entry(queue, next);
  return next->value;
}

void multiqueue_back(Context *context, MultiQueue *queue) noexcept {
  if (context == nullptr || queue == nullptr) return;
  BiNode *at = cursor_entry(queue);
  // On the first entry `previous` is null, which is also the mark for before the start, so the
  // next read gives the first entry again.
  if (at != nullptr) set_cursor_entry(queue, at->previous);
}

void multiqueue_release(Context *context, MultiQueue *queue, ReleaseFn release) noexcept {
  if (context == nullptr || queue == nullptr) return;
  BiNode *entry = queue->first;
  while (entry != nullptr) {
    BiNode *next = entry->next;
    if (release != nullptr) release(context, entry->value);
    cell_release(context, entry);
    entry = next;
  }
  BiNode *cursor = queue->cursors;
  while (cursor != nullptr) {
    BiNode *next = cursor->next;
    // A cursor's value is an entry released by the loop above, so it is not passed to `release`.
    cell_release(context, cursor);
    cursor = next;
  }
  cell_release(context, queue);
}

}  // namespace dadoz
