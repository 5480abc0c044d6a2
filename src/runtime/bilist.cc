#include "runtime/bilist.h"

namespace dadoz {

BiList *bilist_create(Context *context) noexcept {
  auto *list = static_cast<BiList *>(cell_alloc(context, sizeof(BiList), "bidirectional list"));
  if (list == nullptr) return nullptr;
  *list = BiList{nullptr, nullptr, nullptr, true, 0};
  return list;
}

namespace {

BiNode *new_node(Context *context, Value value) noexcept {
  auto *node = static_cast<BiNode *>(cell_alloc(context, sizeof(BiNode), "bidirectional node"));
  if (node != nullptr) *node = BiNode{value, nullptr, nullptr};
  return node;
}

}  // namespace

BiNode *bilist_append(Context *context, BiList *list, Value value) noexcept {
  if (context == nullptr || list == nullptr || list->count == kBiListMaxCount) return nullptr;
  BiNode *node = new_node(context, value);
  if (node == nullptr) return nullptr;
  node->previous = list->last;
  if (list->last != nullptr) {
    list->last->next = node;
  } else {
    list->first = node;
  }
  list->last = node;
  if (list->cursor == nullptr) list->cursor = node;  // empty, or run past the end
  ++list->count;
  return node;
}

BiNode *bilist_insert(Context *context, BiList *list, Value value) noexcept {
  if (context == nullptr || list == nullptr) return nullptr;
  if (list->cursor == nullptr) return bilist_append(context, list, value);
  if (list->count == kBiListMaxCount) return nullptr;
  BiNode *node = new_node(context, value);
  if (node == nullptr) return nullptr;
  BiNode *at = list->cursor;
  node->next = at;
  node->previous = at->previous;
  if (at->previous != nullptr) {
    at->previous->next = node;
  } else {
    list->first = node;
  }
  at->previous = node;
  ++list->count;
  return node;
}

void bilist_rewind(Context *context, BiList *list) noexcept {
  if (context == nullptr || list == nullptr) return;
  list->cursor = list->first;
}

Value bilist_next(Context *context, BiList *list) noexcept {
  if (context == nullptr || list == nullptr) return nullptr;
  if (list->cursor == nullptr) {
    list->cursor = list->first;  // the next pass starts by itself
    return nullptr;
  }
  Value value = list->cursor->value;
  list->cursor = list->cursor->next;
  return value;
}

void bilist_back(Context *context, BiList *list) noexcept {
  if (context == nullptr || list == nullptr) return;
  if (list->cursor == nullptr) {
    list->cursor = list->last;
  } else if (list->cursor->previous != nullptr) {
    list->cursor = list->cursor->previous;
  }
}

bool bilist_remove(Context *context, BiList *list, ReleaseFn release) noexcept {
  if (context == nullptr || list == nullptr || list->cursor == nullptr) return false;
  BiNode *node = list->cursor;
  if (node->previous != nullptr) {
    node->previous->next = node->next;
  } else {
    list->first = node->next;
  }
  if (node->next != nullptr) {
    node->next->previous = node->previous;
  } else {
    list->last = node->previous;
  }
  list->cursor = node->next;
  --list->count;
  if (release != nullptr) release(context, node->value);
  cell_release(context, node);
  return true;
}

std::uint16_t bilist_count(Context *context, const BiList *list) noexcept {
  if (context == nullptr || list == nullptr) return 0;
  return list->count;
}

void bilist_release(Context *context, BiList *list, ReleaseFn release) noexcept {
  if (context == nullptr || list == nullptr) return;
  BiNode *node = list->first;
  while (node != nullptr) {
    BiNode *next = node->next;
    if (release != nullptr) release(context, node->value);
    cell_release(context, node);
    node = next;
  }
  cell_release(context, list);
}

}  // namespace dadoz
