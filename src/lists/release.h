// The "release" record and the release handle.
#pragma once

#include <cstdint>

#include "dadoz.h"
#include "lists/lists_memory.h"
#include "lists/named_list.h"
#include "lists/package.h"
#include "lists/text_pack.h"
#include "platform/files.h"

namespace dadoz::lists {

// One release of a release file. Its packages are the registry's: the list
// refers to registered nodes and owns none of them.
// Its texts are kept in one pack.
struct Release {
  enum Field : std::uint8_t { kName, kVersion, kDescription, kPartNumber };
  TextPack fields;  // by Field
  Vec<PackageNode *> packages;

  std::string_view name() const noexcept { return fields[kName]; }
  std::string_view get(Field field) const noexcept { return fields[field]; }
  // Throws std::bad_alloc and leaves the release as it was.
  void set(Field field, std::string_view text) { fields.replace(field, text); }
};

using ReleaseList = NamedList<Release>;

}  // namespace dadoz::lists

// The release handle ("release handle"), from ekdxll to ekdxlr.
struct ekdx_release {
  dadoz::lists::Text file_name;       // as passed to the load; reads and saves use it
  dadoz::lists::Text format_version;  // "General"/"FORMAT_VERSION" as read; written back
  dadoz::FileFingerprint file_time;   // taken at load, never changed afterwards
  bool modified = false;              // set by insert and delete only
  bool partial = false;               // memory ran out while a package list was read
  dadoz::lists::ReleaseList releases;
  dadoz::lists::PackageRegistry packages;
};
