// The release file: a section-and-key file naming the releases of a product
// line and the packages each release is made of.
//
//   [General]                      FORMAT_VERSION must be 1.0.0.0.0
//   FORMAT_VERSION=1.0.0.0.0       RELEASE lists the releases, in order; each
//   RELEASE=R1,R2                  names its section.
//
//   [R1]                           a release: its description, version, part
//   Description=First release      number and the sections of its packages
//   Version=1.1
//   PART_NUMBER=A10
//   Packages=P1,P2
//
//   [P1]                           a package, shared by every release that
//   NAME=Base                      lists it (section names compared without
//   ...                            regard to case)
//
// Sections no release list reaches are not read, and not written back.
#pragma once

#include <string_view>

#include "lists/lists_memory.h"
#include "lists/release.h"
#include "lists/section_source.h"

namespace dadoz::lists {

inline constexpr std::string_view kReleaseFormatVersion = "1.0.0.0.0";

// True when the format version is the one this reader knows (letter case
// ignored).
bool release_format_accepted(std::string_view version) noexcept;

enum class ReleaseRead {
  ok,
  rejected,  // the format version is not accepted; nothing was read
  too_many,  // a list holds more than 65535 items
};

// release_file_read: reads the releases named by "General"/"RELEASE" into
// `releases` and their packages into `registry`, after checking the format
// version. Sets *partial when memory ran out while a package list was read
// (that release keeps what was read). Throws std::bad_alloc for any other
// refused allocation.
ReleaseRead release_file_read(const SectionSource &source, ReleaseList *releases,
                              PackageRegistry *registry, bool *partial);

// package_list_read: the package list of the release whose section is
// `section`, registering new packages in `registry`. False when memory ran
// out while registering (the list keeps the packages read so far).
bool package_list_read(const SectionSource &source, std::string_view section,
                       PackageRegistry *registry, Vec<PackageNode *> *packages, bool *too_many);

// release_file_write: the whole text of the file ("\n" for a line end).
void release_file_write(const Text &format_version, const ReleaseList &releases,
                        const PackageRegistry &registry, Text *out);

// True when every text the writer would write reads back as written (see
// section_value_writable), and every list item (release names, package
// section names) is non-empty and without a comma. May throw
// std::bad_alloc.
bool release_file_writable(const Text &format_version, const ReleaseList &releases,
                           const PackageRegistry &registry);

}  // namespace dadoz::lists
