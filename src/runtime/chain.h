// The links of a doubly linked list whose nodes have `prev` and `next`
// members, held by pointers to its first and last node.
#pragma once

namespace dadoz {

// Links `node` (its links null) in after the last node.
template <class Node>
void chain_append(Node *&first, Node *&last, Node *node) noexcept {
  node->prev = last;
  if (last != nullptr)
    last->next = node;
  else
    first = node;
  last = node;
}

// Unlinks `node` from the list; its own links are left as they were.
template <class Node>
void chain_unlink(Node *&first, Node *&last, Node *node) noexcept {
  if (node->prev != nullptr)
    node->prev->next = node->next;
  else
    first = node->next;
  if (node->next != nullptr)
    node->next->prev = node->prev;
  else
    last = node->prev;
}

}  // namespace dadoz
