// The "package" record and the package registry through which the releases
// of one release file share their packages.
#pragma once

#include <cstdint>
#include <string_view>

#include "lists/lists_memory.h"
#include "lists/name_table.h"
#include "lists/section_file.h"
#include "lists/text_pack.h"

namespace dadoz::lists {

// One package section of a release file. Every field is a text (empty when
// unset), all of them kept in one pack. The section name identifies the
// package within its file; it is compared as the reader finds a section
// (without the blanks around it, without regard to ASCII case) and never
// changes once registered.
struct Package {
  enum Field : std::uint8_t {
    kSection,
    kName,
    kVersion,
    kDescription,
    kOs,
    kOsVersion,
    kLongName,
    kPartNumber,
    kMedium,
    kFields
  };
  TextPack fields;  // by Field

  std::string_view section() const noexcept { return fields[kSection]; }
  std::string_view get(Field field) const noexcept { return fields[field]; }
  // Throws std::bad_alloc and leaves the package as it was.
  void set(Field field, std::string_view text) { fields.replace(field, text); }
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
// registered, at most one per section, found through an index. " P1" and
// "p1" name the section [P1] as well as "P1" does: all three are one
// package.
class PackageRegistry {
 public:
  PackageRegistry() = default;
  PackageRegistry(const PackageRegistry &) = delete;
  PackageRegistry &operator=(const PackageRegistry &) = delete;
  ~PackageRegistry() { clear(); }

  // The registered package of that section name, or null. Packages are
  // mostly visited in order: the one after the package found last, then
  // that package, are tried before the index.
  PackageNode *find(std::string_view section) noexcept;

  // package_registry_add: when a package of the same section name is
  // registered, its count goes up and `package` is dropped; otherwise
  // `package` is registered at the end with count 1. Gives the node the
  // caller is to refer to. Throws std::bad_alloc with the registry as it was.
  PackageNode *add(Package &&package);

  // The same for a package whose section name is known not to be
  // registered.
  PackageNode *add_new(Package &&package);

  // One more reference to a registered package; gives it. Throws
  // std::bad_alloc when its count is at its maximum.
  PackageNode *refer(PackageNode *node);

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
  PackageNode *hint_ = nullptr;  // the node found last
  std::size_t size_ = 0;
  struct SectionOf {
    std::string_view operator()(const PackageNode *node) const noexcept {
      return section_key(node->package.section());
    }
  };
  NameTable<PackageNode, SectionOf> index_;
};

}  // namespace dadoz::lists
