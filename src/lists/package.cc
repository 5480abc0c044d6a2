#include "lists/package.h"

#include <new>
#include <utility>

#include "runtime/chain.h"

namespace dadoz::lists {

PackageNode *PackageRegistry::find(std::string_view section) noexcept {
  section = section_key(section);
  if (hint_ != nullptr) {
    for (PackageNode *near : {hint_->next, hint_}) {
      if (near != nullptr && equal_nocase(section_key(near->package.section()), section)) {
        hint_ = near;
        return near;
      }
    }
  }
  PackageNode *node = index_.find(section);
  if (node != nullptr) hint_ = node;
  return node;
}

PackageNode *PackageRegistry::add(Package &&package) {
  if (PackageNode *known = find(package.section())) return refer(known);
  return add_new(std::move(package));
}

PackageNode *PackageRegistry::add_new(Package &&package) {
  void *block = mem_alloc(sizeof(PackageNode));
  if (block == nullptr) throw std::bad_alloc();
  PackageNode *node = new (block) PackageNode{1, std::move(package)};
  try {
    index_.insert(node);
  } catch (...) {
    package = std::move(node->package);
    node->~PackageNode();
    mem_free(node);
    throw;
  }
  chain_append(first_, last_, node);
  ++size_;
  return node;
}

PackageNode *PackageRegistry::refer(PackageNode *node) {
  if (node->references == UINT32_MAX) throw std::bad_alloc();
  ++node->references;
  return node;
}

void PackageRegistry::drop(std::string_view section) noexcept {
  PackageNode *node = index_.find(section_key(section));
  if (node == nullptr) return;
  if (node->references > 1) {
    --node->references;
    return;
  }
  index_.erase(node);
  if (hint_ == node) hint_ = nullptr;
  chain_unlink(first_, last_, node);
  --size_;
  node->~PackageNode();
  mem_free(node);
}

void PackageRegistry::clear() noexcept {
  PackageNode *node = first_;
  while (node != nullptr) {
    PackageNode *next = node->next;
    node->~PackageNode();
    mem_free(node);
    node = next;
  }
  first_ = last_ = hint_ = nullptr;
  size_ = 0;
  index_.clear();
}

}  // namespace dadoz::lists
