// The "release" record and the release handle.
#pragma once

#include <cstdint>

#include "dadoz.h"
#include "lists/lists_memory.h"
#include "lists/named_list.h"
#include "lists/package.h"
#include "platform/files.h"

namespace dadoz::lists {

// One release of a release file. Its packages are the registry's: the list
// refers to registered nodes and owns none of them.
struct Release {
  Text name;
  Text version;
  Text description;
  Text part_number;
  Vec<PackageNode *> packages;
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
