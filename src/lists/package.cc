#include "lists/package.h"

#include <new>
#include <utility>

#include "runtime/chain.h"

namespace dadoz::lists {

PackageNode *PackageRegistry::find(std::string_view section) noexcept {
  auto it = index_.find(section);
  return it == index_.end() ? nullptr : it->second;
}

PackageNode *PackageRegistry::add(Package &&package) {
  if (PackageNode *known = find(view(package.section))) {
    if (known->references == UINT32_MAX) throw std::bad_alloc();
    ++known->references;
    return known;
  }
  void *block = mem_alloc(sizeof(PackageNode));
  if (block == nullptr) throw std::bad_alloc();
  PackageNode *node = new (block) PackageNode{1, std::move(package)};
  try {
    index_.emplace(view(node->package.section), node);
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

void PackageRegistry::drop(std::string_view section) noexcept {
  auto it = index_.find(section);
  if (it == index_.end()) return;
  PackageNode *node = it->second;
  if (node->references > 1) {
    --node->references;
    return;
  }
  index_.erase(it);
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
  first_ = last_ = nullptr;
  size_ = 0;
  index_.clear();
}

}  // namespace dadoz::lists
