// An index of nodes by name: one open table of slots, at most half full,
// each slot holding a node and the hash of its name, so that a search
// visits the nodes of matching hashes only. Names are compared without
// regard to ASCII case. A name is in the table once; the node's name
// (`NameOf{}(node)`) must not change while it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <string_view>

#include "lists/lists_memory.h"
#include "runtime/alloc.h"

namespace dadoz::lists {

inline std::uint32_t name_hash(std::string_view name) noexcept {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (char c : name) {
    h ^= fold_ascii(static_cast<unsigned char>(c));
    h *= 0x100000001b3ull;
  }
  h ^= h >> 32;
  h *= 0xd6e8feb86659fd93ull;
  h ^= h >> 32;
  return static_cast<std::uint32_t>(h);
}

template <class Node, class NameOf>
class NameTable {
  struct Slot {
    Node *node;  // null: free
    std::uint32_t hash;
  };

 public:
  NameTable() noexcept = default;
  NameTable(const NameTable &) = delete;
  NameTable &operator=(const NameTable &) = delete;
  ~NameTable() { mem_free(slots_); }

  std::size_t size() const noexcept { return used_; }

  Node *find(std::string_view name) const noexcept {
    if (slots_ == nullptr) return nullptr;
    const std::uint32_t hash = name_hash(name);
    for (std::size_t at = hash & mask_;; at = (at + 1) & mask_) {
      const Slot &slot = slots_[at];
      if (slot.node == nullptr) return nullptr;
      if (slot.hash == hash && equal_nocase(NameOf{}(slot.node), name)) return slot.node;
    }
  }

  // Makes room for `count` names in all. Throws std::bad_alloc and leaves
  // the table as it was.
  void reserve(std::size_t count) {
    if (count == 0 || (count <= (mask_ + 1) / 2 && slots_ != nullptr)) return;
    std::size_t size = 16;
    while (size / 2 < count) {
      if (size > SIZE_MAX / (2 * sizeof(Slot))) throw std::bad_alloc();
      size *= 2;
    }
    if (slots_ != nullptr && size <= mask_ + 1) return;
    auto *slots = static_cast<Slot *>(mem_calloc(size * sizeof(Slot)));
    if (slots == nullptr) throw std::bad_alloc();
    Slot *old = slots_;
    const std::size_t old_size = old == nullptr ? 0 : mask_ + 1;
    slots_ = slots;
    mask_ = size - 1;
    for (std::size_t i = 0; i < old_size; ++i) {
      if (old[i].node != nullptr) place(old[i]);
    }
    mem_free(old);
  }

  // Adds `node`, whose name is not in the table. Throws std::bad_alloc and
  // leaves the table as it was.
  void insert(Node *node) {
    if (slots_ == nullptr || used_ + 1 > (mask_ + 1) / 2) {
      reserve(used_ + 1 > used_ * 2 ? used_ + 1 : used_ * 2);
    }
    place(Slot{node, name_hash(NameOf{}(node))});
    ++used_;
  }

  // Puts `by`, of the same name, in the place of `node`.
  void replace(Node *node, Node *by) noexcept { slots_[slot_of(node)].node = by; }

  void erase(Node *node) noexcept {
    // The slots after it that would be out of their probe sequence's reach
    // move back, so no free slot lies between a name's hash and its slot.
    std::size_t hole = slot_of(node);
    for (std::size_t at = (hole + 1) & mask_; slots_[at].node != nullptr; at = (at + 1) & mask_) {
      const std::size_t home = slots_[at].hash & mask_;
      // The distance from home to `at` against the distance from home to the
      // hole: the entry may fill the hole when the hole lies on its way.
      if (((at - home) & mask_) >= ((at - hole) & mask_)) {
        slots_[hole] = slots_[at];
        hole = at;
      }
    }
    slots_[hole] = Slot{nullptr, 0};
    --used_;
  }

  // Forgets every node and gives the slots back.
  void clear() noexcept {
    mem_free(slots_);
    slots_ = nullptr;
    mask_ = 0;
    used_ = 0;
  }

 private:
  void place(const Slot &slot) noexcept {
    std::size_t at = slot.hash & mask_;
    while (slots_[at].node != nullptr) at = (at + 1) & mask_;
    slots_[at] = slot;
  }

  std::size_t slot_of(Node *node) const noexcept {
    std::size_t at = name_hash(NameOf{}(node)) & mask_;
    while (slots_[at].node != node) at = (at + 1) & mask_;
    return at;
  }

  Slot *slots_ = nullptr;
  std::size_t mask_ = 0;
  std::size_t used_ = 0;
};

}  // namespace dadoz::lists
