#include "lists/release_file.h"

#include <new>
#include <utility>

#include "lists/comma_list.h"
#include "lists/section_file.h"

namespace dadoz::lists {

bool release_format_accepted(std::string_view version) noexcept {
  return equal_nocase(version, kReleaseFormatVersion);
}

namespace {

// The texts of one record read from its section: the characters gather in
// one text, cut at `ends`, and become one pack.
template <std::size_t kCount>
struct FieldReader {
  Text chars;
  std::size_t ends[kCount] = {};

  // Field 0 is `first`; field i after it is the value of keys[i].
  TextPack read(const SectionSource &source, std::string_view first,
                const char *const (&keys)[kCount]) {
    chars.assign(first);
    ends[0] = chars.size();
    for (std::size_t i = 1; i < kCount; ++i) {
      source.append_value(first, keys[i], &chars);
      ends[i] = chars.size();
    }
    const std::string_view all = view(chars);
    return TextPack::make(kCount, [&](std::size_t i) {
      const std::size_t begin = i == 0 ? 0 : ends[i - 1];
      return all.substr(begin, ends[i] - begin);
    });
  }
};

// By Package::Field.
constexpr const char *kPackageKeys[Package::kFields] = {nullptr,       "NAME",        "VERSION",
                                                        "DESCRIPTION", "OS",          "OS_VERSION",
                                                        "LONG_NAME",   "PART_NUMBER", "MEDIA"};
// By Release::Field.
constexpr const char *kReleaseKeys[4] = {nullptr, "VERSION", "DESCRIPTION", "PART_NUMBER"};

bool read_packages(const SectionSource &source, std::string_view section, PackageRegistry *registry,
                   Vec<PackageNode *> *packages, bool *too_many,
                   FieldReader<Package::kFields> &reader) {
  const Text packages_text = source.value(section, "PACKAGES");
  const std::string_view list = view(packages_text);
  const std::size_t count = comma_list_count(list);
  if (count > UINT16_MAX) {
    *too_many = true;
    return true;
  }
  packages->reserve(count);
  bool complete = true;
  comma_list_each(list, [&](std::string_view item) {
    if (!complete) return;
    // The item names the section the reader finds without the blanks
    // around it (" P1" after a comma is [P1]); the package is registered
    // and written under that name.
    const std::string_view name = section_key(item);
    // A package already registered is referred to again; its section is not
    // read a second time.
    if (PackageNode *known = registry->find(name)) {
      try {
        packages->push_back(registry->refer(known));  // reserved: cannot throw
      } catch (const std::bad_alloc &) {
        complete = false;
      }
      return;
    }
    Package package;
    package.fields = reader.read(source, name, kPackageKeys);
    try {
      packages->push_back(registry->add_new(std::move(package)));  // reserved: cannot throw
    } catch (const std::bad_alloc &) {
      complete = false;  // the release keeps what was read so far
    }
  });
  return complete;
}

}  // namespace

bool package_list_read(const SectionSource &source, std::string_view section,
                       PackageRegistry *registry, Vec<PackageNode *> *packages, bool *too_many) {
  FieldReader<Package::kFields> reader;
  return read_packages(source, section, registry, packages, too_many, reader);
}

ReleaseRead release_file_read(const SectionSource &source, ReleaseList *releases,
                              PackageRegistry *registry, bool *partial) {
  if (!release_format_accepted(view(source.value("General", "FORMAT_VERSION")))) {
    return ReleaseRead::rejected;
  }
  const Text releases_text = source.value("General", "RELEASE");
  const std::string_view list = view(releases_text);
  const std::size_t count = comma_list_count(list);
  if (count > UINT16_MAX) return ReleaseRead::too_many;
  releases->reserve(releases->size() + count);
  // The releases first, then their packages: the records of the releases
  // lie together in memory, in the order in which they are mostly visited.
  const std::size_t before = releases->size();
  FieldReader<4> release_reader;
  comma_list_each(list, [&](std::string_view name) {
    Release release;
    release.fields = release_reader.read(source, name, kReleaseKeys);
    releases->append(std::move(release));
  });
  FieldReader<Package::kFields> package_reader;
  std::size_t skip = before;
  for (Release &release : *releases) {
    if (skip > 0) {
      --skip;
      continue;
    }
    bool too_many = false;
    const bool complete = read_packages(source, release.name(), registry, &release.packages,
                                        &too_many, package_reader);
    if (too_many) {
      for (PackageNode *node : release.packages) registry->drop(node->package.section());
      release.packages.clear();
      return ReleaseRead::too_many;
    }
    if (!complete) *partial = true;
  }
  return ReleaseRead::ok;
}

namespace {

void line(Text *out, std::string_view key, std::string_view value) {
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
      releases, [](const Release &r) { return r.name(); }, out);
  // Each section below starts with the line end of the line before it.
  for (const Release &release : releases) {
    out->append("\n\n[");
    out->append(release.name());
    out->append("]\n");
    line(out, "Description", release.get(Release::kDescription));
    line(out, "Version", release.get(Release::kVersion));
    line(out, "PART_NUMBER", release.get(Release::kPartNumber));
    out->append("Packages=");
    comma_list_join(
        release.packages, [](const PackageNode *n) { return n->package.section(); }, out);
    out->push_back('\n');
  }
  for (const PackageNode *node = registry.first(); node != nullptr; node = node->next) {
    const Package &p = node->package;
    out->append("\n[");
    out->append(p.section());
    out->append("]\n");
    line(out, "NAME", p.get(Package::kName));
    line(out, "VERSION", p.get(Package::kVersion));
    line(out, "DESCRIPTION", p.get(Package::kDescription));
    line(out, "PART_NUMBER", p.get(Package::kPartNumber));
    line(out, "OS", p.get(Package::kOs));
    line(out, "OS_VERSION", p.get(Package::kOsVersion));
    line(out, "LONG_NAME", p.get(Package::kLongName));
    // The medium is kept too; a package without one is written as before.
    if (!p.get(Package::kMedium).empty()) line(out, "MEDIA", p.get(Package::kMedium));
  }
}

bool release_file_writable(const Text &format_version, const ReleaseList &releases,
                           const PackageRegistry &registry) {
  if (!section_value_writable(view(format_version))) return false;
  Text joined;
  comma_list_join(
      releases, [](const Release &r) { return r.name(); }, &joined);
  if (!section_value_writable(view(joined))) return false;
  for (const Release &r : releases) {
    if (!comma_list_item_writable(r.name()) || !section_value_writable(r.get(Release::kVersion)) ||
        !section_value_writable(r.get(Release::kDescription)) ||
        !section_value_writable(r.get(Release::kPartNumber))) {
      return false;
    }
    joined.clear();
    comma_list_join(
        r.packages, [](const PackageNode *n) { return n->package.section(); }, &joined);
    if (!section_value_writable(view(joined))) return false;
  }
  // A release or package whose section is "General", or a package whose
  // section is also a release's, would be written as a second section of
  // that name, which the reader never reaches; so would two releases, or
  // two packages, whose names differ only in blanks around them.
  SectionNames release_sections;
  release_sections.reserve(releases.size());
  for (const Release &r : releases) {
    if (equal_nocase(section_key(r.name()), "General") || !release_sections.add(r.name())) {
      return false;
    }
  }
  SectionNames package_sections;
  for (const PackageNode *node = registry.first(); node != nullptr; node = node->next) {
    const Package &p = node->package;
    const std::string_view key = section_key(p.section());
    if (equal_nocase(key, "General") || release_sections.holds(key) ||
        !package_sections.add(p.section())) {
      return false;
    }
    if (!comma_list_item_writable(p.section()) ||
        p.section().find_first_of("\r\n") != std::string_view::npos) {
      return false;
    }
    for (int field = Package::kName; field < Package::kFields; ++field) {
      if (!section_value_writable(p.get(static_cast<Package::Field>(field)))) return false;
    }
  }
  return true;
}

}  // namespace dadoz::lists
