#include "lists/release_file.h"

#include <new>
#include <utility>

#include "lists/comma_list.h"
#include "lists/section_file.h"

namespace dadoz::lists {

bool release_format_accepted(std::string_view version) noexcept {
  return equal_nocase(version, kReleaseFormatVersion);
}

bool package_list_read(const SectionSource &source, const Text &section, PackageRegistry *registry,
                       Vec<PackageNode *> *packages, bool *too_many) {
  const Text list = source.value(section, "PACKAGES");
  const Vec<std::string_view> names = comma_list_split(view(list));
  if (names.size() > UINT16_MAX) {
    *too_many = true;
    return true;
  }
  packages->reserve(names.size());
  for (std::string_view name : names) {
    Package package;
    package.section.assign(name);
    package.name = source.value(package.section, "NAME");
    package.version = source.value(package.section, "VERSION");
    package.description = source.value(package.section, "DESCRIPTION");
    package.os = source.value(package.section, "OS");
    package.long_name = source.value(package.section, "LONG_NAME");
    package.part_number = source.value(package.section, "PART_NUMBER");
    package.os_version = source.value(package.section, "OS_VERSION");
    package.medium = source.value(package.section, "MEDIA");
    try {
      packages->push_back(registry->add(std::move(package)));  // reserved: cannot throw
    } catch (const std::bad_alloc &) {
      return false;  // the release keeps what was read so far
    }
  }
  return true;
}

ReleaseRead release_file_read(const SectionSource &source, ReleaseList *releases,
                              PackageRegistry *registry, bool *partial) {
  if (!release_format_accepted(view(source.value("General", "FORMAT_VERSION")))) {
    return ReleaseRead::rejected;
  }
  const Text list = source.value("General", "RELEASE");
  const Vec<std::string_view> names = comma_list_split(view(list));
  if (names.size() > UINT16_MAX) return ReleaseRead::too_many;
  releases->reserve(releases->size() + names.size());
  for (std::string_view name : names) {
    Release release;
    release.name.assign(name);
    release.version = source.value(release.name, "VERSION");
    release.description = source.value(release.name, "DESCRIPTION");
    release.part_number = source.value(release.name, "PART_NUMBER");
    bool too_many = false;
    bool complete = package_list_read(source, release.name, registry, &release.packages, &too_many);
    if (too_many) {
      for (PackageNode *node : release.packages) registry->drop(view(node->package.section));
      return ReleaseRead::too_many;
    }
    if (!complete) *partial = true;
    try {
      releases->append(std::move(release));
    } catch (...) {
      for (PackageNode *node : release.packages) registry->drop(view(node->package.section));
      throw;
    }
  }
  return ReleaseRead::ok;
}

namespace {

void line(Text *out, std::string_view key, const Text &value) {
  out->append(key);
  out->push_back('=');
  out->append(value);
  out->push_back('\n');
}

}  // namespace

void release_file_write(const Text &format_version, const ReleaseList &releases,
                        const PackageRegistry &registry, Text *out) {
  out->append("[General]\nFORMAT_VERSION=");
  out->append(format_version);
  out->append("\nRELEASE=");
  comma_list_join(
      releases, [](const Release &r) { return view(r.name); }, out);
  // Each section below starts with the line end of the line before it.
  for (const Release &release : releases) {
    out->append("\n\n[");
    out->append(release.name);
    out->append("]\n");
    line(out, "Description", release.description);
    line(out, "Version", release.version);
    line(out, "PART_NUMBER", release.part_number);
    out->append("Packages=");
    comma_list_join(
        release.packages, [](const PackageNode *n) { return view(n->package.section); }, out);
    out->push_back('\n');
  }
  for (const PackageNode *node = registry.first(); node != nullptr; node = node->next) {
    const Package &p = node->package;
    out->append("\n[");
    out->append(p.section);
    out->append("]\n");
    line(out, "NAME", p.name);
    line(out, "VERSION", p.version);
    line(out, "DESCRIPTION", p.description);
    line(out, "PART_NUMBER", p.part_number);
    line(out, "OS", p.os);
    line(out, "OS_VERSION", p.os_version);
    line(out, "LONG_NAME", p.long_name);
    // The medium is kept too; a package without one is written as before.
    if (!p.medium.empty()) line(out, "MEDIA", p.medium);
  }
}

bool release_file_writable(const Text &format_version, const ReleaseList &releases,
                           const PackageRegistry &registry) {
  if (!section_value_writable(view(format_version))) return false;
  Text joined;
  comma_list_join(
      releases, [](const Release &r) { return view(r.name); }, &joined);
  if (!section_value_writable(view(joined))) return false;
  for (const Release &r : releases) {
    if (!comma_list_item_writable(view(r.name)) || !section_value_writable(view(r.version)) ||
        !section_value_writable(view(r.description)) ||
        !section_value_writable(view(r.part_number))) {
      return false;
    }
    joined.clear();
    comma_list_join(
        r.packages, [](const PackageNode *n) { return view(n->package.section); }, &joined);
    if (!section_value_writable(view(joined))) return false;
  }
  // A release or package whose section is "General", or a package whose
  // section is also a release's, would be written as a second section of
  // that name, which the reader never reaches.
  NocaseIndex<bool> release_sections;
  release_sections.reserve(releases.size());
  for (const Release &r : releases) {
    if (equal_nocase(section_key(view(r.name)), "General")) return false;
    release_sections.emplace(section_key(view(r.name)), true);
  }
  for (const PackageNode *node = registry.first(); node != nullptr; node = node->next) {
    const Package &p = node->package;
    const std::string_view key = section_key(view(p.section));
    if (equal_nocase(key, "General") || release_sections.count(key) != 0) return false;
    if (!comma_list_item_writable(view(p.section)) ||
        view(p.section).find_first_of("\r\n") != std::string_view::npos) {
      return false;
    }
    for (const Text *t : {&p.name, &p.version, &p.description, &p.os, &p.os_version, &p.long_name,
                          &p.part_number, &p.medium}) {
      if (!section_value_writable(view(*t))) return false;
    }
  }
  return true;
}

}  // namespace dadoz::lists
