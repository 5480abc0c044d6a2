// The "package" record and the package registry through which the releases
// of one release file share their packages.
#pragma once

#include <cstdint>
#include <string_view>

#include "lists/lists_memory.h"

namespace dadoz::lists {

// One package section of a release file. Every field is a text (empty when
// unset). The section name identifies the package within its file; it is
// compared without regard to ASCII case and never changes once registered.
struct Package {
  Text section;
  Text name;
  Text version;
  Text description;
  Text os;
  Text os_version;
  Text long_name;
  Text part_number;
  Text medium;
};

// A "Package Node": the registered package and the number of entries in all
// release package lists that refer to it (at least 1 while registered).
struct PackageNode {
  std::uint32_t references = 0;
  Package package;
  PackageNode *next = nullptr;
  PackageNode *prev = nullptr;
};

// The registry: the packages in the order in which they were first
// registered, at most one per section name, found through an index.
class PackageRegistry {
 public:
  PackageRegistry() = default;
  PackageRegistry(const PackageRegistry &) = delete;
  PackageRegistry &operator=(const PackageRegistry &) = delete;
  ~PackageRegistry() { clear(); }

  // The registered package of that section name, or null.
  PackageNode *find(std::string_view section) noexcept;

  // package_registry_add: when a package of the same section name is
  // registered, its count goes up and `package` is dropped; otherwise
  // `package` is registered at the end with count 1. Gives the node the
  // caller is to refer to. Throws std::bad_alloc with the registry as it was.
  PackageNode *add(Package &&package);

  // package_registry_drop: one reference to the package of that section name
  // is released; the last one unregisters and releases the package. No such
  // package: nothing happens.
  void drop(std::string_view section) noexcept;

  // Releases every package.
  void clear() noexcept;

  std::size_t size() const noexcept { return size_; }
  PackageNode *first() const noexcept { return first_; }

 private:
  PackageNode *first_ = nullptr;
  PackageNode *last_ = nullptr;
  std::size_t size_ = 0;
  NocaseIndex<PackageNode *> index_;  // keys view the nodes' section names
};

}  // namespace dadoz::lists
