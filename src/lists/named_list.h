// An ordered list of named items (releases, overlays) with an index by name.
//
// Items keep the order in which they were appended. Several items may share
// a name (compared without regard to ASCII case); find() gives the first of
// them in list order, and remove_first() removes that one, after which the
// next of that name is the one found. Finding, appending and removing cost
// the same however long the list is. Items are mostly visited in list
// order: the one after the item found last, then that item, are tried
// before the index.
//
// `Item` must have a member `std::string_view name() const` whose text is
// never changed while the item is in the list.
#pragma once

#include <cstddef>
#include <new>
#include <string_view>
#include <utility>

#include "lists/lists_memory.h"
#include "lists/name_table.h"
#include "runtime/chain.h"

namespace dadoz::lists {

template <class Item>
class NamedList {
  struct Node {
    Item item;
    Node *prev = nullptr;
    Node *next = nullptr;
    Node *next_same = nullptr;   // the next node of the same name, in list order
    Node *last_same = nullptr;   // in the first node of a name: the last one
    bool first_of_name = false;  // whether the index holds this node
  };
  struct NameOfNode {
    std::string_view operator()(const Node *node) const noexcept { return node->item.name(); }
  };

 public:
  NamedList() = default;
  NamedList(const NamedList &) = delete;
  NamedList &operator=(const NamedList &) = delete;
  ~NamedList() { clear(); }

  std::size_t size() const noexcept { return size_; }

  // Makes room in the index for `count` names; throws std::bad_alloc.
  void reserve(std::size_t count) { index_.reserve(count); }

  Item *find(std::string_view name) noexcept {
    if (hint_ != nullptr) {
      for (Node *near : {hint_->next, hint_}) {
        if (near != nullptr && near->first_of_name && equal_nocase(near->item.name(), name)) {
          hint_ = near;
          return &near->item;
        }
      }
    }
    Node *node = index_.find(name);
    if (node == nullptr) return nullptr;
    hint_ = node;
    return &node->item;
  }

  // Appends the item; throws std::bad_alloc and leaves the list as it was
  // when memory runs out.
  Item &append(Item &&item) {
    void *block = mem_alloc(sizeof(Node));
    if (block == nullptr) throw std::bad_alloc();
    Node *node;
    try {
      node = new (block) Node{std::move(item)};
    } catch (...) {
      mem_free(block);
      throw;
    }
    if (Node *head = index_.find(node->item.name())) {
      head->last_same->next_same = node;
      head->last_same = node;
    } else {
      try {
        index_.insert(node);
      } catch (...) {
        item = std::move(node->item);
        destroy(node);
        throw;
      }
      node->last_same = node;
      node->first_of_name = true;
    }
    chain_append(first_, last_, node);
    ++size_;
    return node->item;
  }

  // Removes the first item of that name, calling `before_release(item)` on
  // it first. False when there is none.
  template <class Fn>
  bool remove_first(std::string_view name, Fn &&before_release) {
    Node *node = index_.find(name);
    if (node == nullptr) return false;
    before_release(node->item);
    if (node->next_same == nullptr) {
      index_.erase(node);
    } else {
      node->next_same->last_same = node->last_same;
      node->next_same->first_of_name = true;
      index_.replace(node, node->next_same);
    }
    if (hint_ == node) hint_ = nullptr;
    chain_unlink(first_, last_, node);
    --size_;
    destroy(node);
    return true;
  }

  void clear() noexcept {
    Node *node = first_;
    while (node != nullptr) {
      Node *next = node->next;
      destroy(node);
      node = next;
    }
    first_ = last_ = hint_ = nullptr;
    size_ = 0;
    index_.clear();
  }

  class iterator {
   public:
    explicit iterator(Node *node) : node_(node) {}
    Item &operator*() const { return node_->item; }
    Item *operator->() const { return &node_->item; }
    iterator &operator++() {
      node_ = node_->next;
      return *this;
    }
    bool operator!=(const iterator &other) const { return node_ != other.node_; }
    bool operator==(const iterator &other) const { return node_ == other.node_; }

   private:
    Node *node_;
  };
  iterator begin() const { return iterator(first_); }
  iterator end() const { return iterator(nullptr); }

 private:
  static void destroy(Node *node) noexcept {
    node->~Node();
    mem_free(node);
  }

  Node *first_ = nullptr;
  Node *last_ = nullptr;
  Node *hint_ = nullptr;  // the node found last
  std::size_t size_ = 0;
  NameTable<Node, NameOfNode> index_;
};

}  // namespace dadoz::lists
