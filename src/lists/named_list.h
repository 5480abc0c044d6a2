// An ordered list of named items (releases, overlays) with an index by name.
//
// Items keep the order in which they were appended. Several items may share
// a name (compared without regard to ASCII case); find() gives the first of
// them in list order, and remove_first() removes that one, after which the
// next of that name is the one found. Finding, appending and removing cost
// the same however long the list is.
//
// `Item` must have a member `Text name` that is never changed while the item
// is in the list.
#pragma once

#include <cstddef>
#include <new>
#include <string_view>
#include <utility>

#include "lists/lists_memory.h"
#include "runtime/chain.h"

namespace dadoz::lists {

template <class Item>
class NamedList {
  struct Node {
    Item item;
    Node *prev = nullptr;
    Node *next = nullptr;
    Node *next_same = nullptr;  // the next node of the same name, in list order
  };
  struct Chain {
    Node *first;
    Node *last;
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
    auto it = index_.find(name);
    return it == index_.end() ? nullptr : &it->second.first->item;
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
    std::string_view key = view(node->item.name);
    std::pair<typename NocaseIndex<Chain>::iterator, bool> placed;
    try {
      placed = index_.try_emplace(key, Chain{node, node});
    } catch (...) {
      item = std::move(node->item);
      destroy(node);
      throw;
    }
    if (!placed.second) {
      placed.first->second.last->next_same = node;
      placed.first->second.last = node;
    }
    chain_append(first_, last_, node);
    ++size_;
    return node->item;
  }

  // Removes the first item of that name, calling `before_release(item)` on
  // it first. False when there is none.
  template <class Fn>
  bool remove_first(std::string_view name, Fn &&before_release) {
    auto it = index_.find(name);
    if (it == index_.end()) return false;
    Node *node = it->second.first;
    before_release(node->item);
    if (node->next_same == nullptr) {
      index_.erase(it);
    } else {
      // The key views the removed node's name; make it view the next one's.
      // The entry is taken out and put back as it is, so nothing is
      // allocated.
      auto entry = index_.extract(it);
      entry.key() = view(node->next_same->item.name);
      entry.mapped().first = node->next_same;
      index_.insert(std::move(entry));
    }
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
    first_ = last_ = nullptr;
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
  std::size_t size_ = 0;
  NocaseIndex<Chain> index_;
};

}  // namespace dadoz::lists
