/*
 * Builds the text of each kind of data file in memory, with every value computed from the item
 * index, so a given size yields the same bytes each time. The name functions are shared with the
 * code that later changes items, which is how a change finds its record. Parents and references
 * point to records written earlier in the file. The section-and-key generators also count their
 * key lines by hand, and the keys-per-second figures rest on that count.
 */
#include "generate.h"

#include <cstdio>

namespace dadoz::bench {

namespace {

// Pads to six digits, so 42 with "Prod" gives Prod000042 and names have equal length up to index
// 999999.
std::string numbered(const char *prefix, std::size_t i) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%s%06zu", prefix, i);
  return buffer;
}

// A record must stay below 1024 characters, because snprintf returns the full length even when it
// cuts the text. The long comma-separated lists are therefore added to the string directly.
void append(std::string &out, const char *format, auto... args) {
  char line[1024];
  const int n = std::snprintf(line, sizeof line, format, args...);
  if (n > 0) out.append(line, static_cast<std::size_t>(n));
}

}  // namespace

std::string product_name(std::size_t i) {
  return numbered("Prod", i);
}
std::string group_name(std::size_t i) {
  return numbered("Group", i);
}
std::string release_name(std::size_t i) {
  return numbered("Rel", i);
}
std::string package_section(std::size_t i) {
  return numbered("Pkg", i);
}
std::string overlay_name(std::size_t i) {
  return numbered("Ovl", i);
}
std::string entry_name(std::size_t i) {
  return numbered("Entry", i);
}

Generated make_product_file(std::size_t items) {
  Generated g;
  g.items = items;
  g.text.reserve(items * 150);
  g.text += "#### Product Parent Filename Version \"Interface Label\" Location Size\n";
  for (std::size_t i = 0; i < items; ++i) {
    const std::string name = product_name(i);
    // Forms a tree with eight children to a node: products 1 to 8 hang under product 0, and 9
    // under product 1.
    const std::string parent = i == 0 ? std::string("root") : product_name((i - 1) / 8);
    append(g.text,
           "%6zu %s %s \"%s.exe\" \"%zu.%zu.0\" \"Label of %s\" \"C:\\APPS\\%s\" %zu "
           "true false false \"The %s component\" \"DISK%zu\"\n",
           i + 1, name.c_str(), parent.c_str(), name.c_str(), i % 9 + 1, i % 97, name.c_str(),
           name.c_str(), 1024 + i * 7, name.c_str(), i % 4 + 1);
  }
  return g;
}

Generated make_map_file(std::size_t items) {
  // Slot 0 must stay "exe", since map_change looks up a component by its group name and that
  // subgroup.
  static const char *const kSubgroups[kComponentsPerGroup] = {"exe", "dll", "hlp", "dll", "dat"};
  Generated g;
  g.items = items;
  g.text.reserve(items * 150);
  g.text += "#Name Subgroup Source Destination Size\n";
  for (std::size_t i = 0; i < items; ++i) {
    const std::size_t group = i / kComponentsPerGroup;
    const std::size_t slot = i % kComponentsPerGroup;
    // Only the first component of a group carries the name. Item 7 is slot 2 of group 1, so it
    // gets an empty name, padded to keep the columns aligned.
    const std::string name = slot == 0 ? group_name(group) : std::string();
    append(g.text,
           "%-12s \"%s\" \"DISK1\\FILE%06zu.%s\" \"%%HOME%%\\BIN\\FILE%06zu.%s\" %zu false false "
           "false %zu 1 %zu \"Programs\" \"Item %zu\" \"\"\n",
           name.c_str(), kSubgroups[slot], i, kSubgroups[slot], i, kSubgroups[slot], 4096 + i * 3,
           i % 3 + 1, i % 5, i);
  }
  return g;
}

Generated make_registry_file(std::size_t items) {
  Generated g;
  g.items = items;
  g.text.reserve(items * 150);
  for (std::size_t i = 0; i < items; ++i) {
    const std::string name = entry_name(i);
    const std::string parent = i == 0 ? std::string("root") : entry_name((i - 1) / 8);
    std::string refs = "[]";
    // The first two entries have no two predecessors and keep the empty list; entry 5 refers to
    // Entry000004 and Entry000003.
    if (i >= 2) refs = "[" + entry_name(i - 1) + "," + entry_name(i - 2) + "]";
    append(g.text,
           "%6zu %s %s \"%s.exe\" \"%zu.%zu\" \"Label of %s\" %zu \"11/14/96 09:03:41 AM\" %s "
           "\"Installed %s\" true false\n",
           i + 1, name.c_str(), parent.c_str(), name.c_str(), i % 9 + 1, i % 97, name.c_str(),
           2048 + i * 5, refs.c_str(), name.c_str());
  }
  return g;
}

Generated make_release_file(std::size_t items) {
  Generated g;
  g.items = items;
  // Rounds up so that a partly filled release is still written: 25 packages make 3 releases, the
  // last listing 5.
  const std::size_t releases = (items + kPackagesPerRelease - 1) / kPackagesPerRelease;
  g.text.reserve(items * 200);
  g.text += "[General]\nFORMAT_VERSION=1.0.0.0.0\nRELEASE=";
  g.keys = 2;
  for (std::size_t r = 0; r < releases; ++r) {
    if (r != 0) g.text += ',';
    g.text += release_name(r);
  }
  g.text += '\n';
  for (std::size_t r = 0; r < releases; ++r) {
    append(g.text, "\n\n[%s]\nDescription=Release %zu\nVersion=%zu.0\nPART_NUMBER=A%05zu\n",
           release_name(r).c_str(), r, r % 7 + 1, r);
    g.text += "Packages=";
    for (std::size_t p = r * kPackagesPerRelease; p < items && p < (r + 1) * kPackagesPerRelease;
         ++p) {
      if (p != r * kPackagesPerRelease) g.text += ',';
      g.text += package_section(p);
    }
    g.text += '\n';
    // Must equal the number of key lines written per release, as the 8 below must per package. For
    // 1000 packages the total is 2 + 100 * 4 + 1000 * 8 = 8402.
    g.keys += 4;
  }
  for (std::size_t p = 0; p < items; ++p) {
    const std::string section = package_section(p);
    append(g.text,
           "\n[%s]\nNAME=%s\nVERSION=%zu.%zu\nDESCRIPTION=Package %zu of the line\n"
           "PART_NUMBER=P%06zu\nOS=NT\nOS_VERSION=4.0\nLONG_NAME=The package %s\nMEDIA=CD%zu\n",
           section.c_str(), section.c_str(), p % 5 + 1, p % 10, p, p, section.c_str(), p % 3 + 1);
    g.keys += 8;
  }
  return g;
}

Generated make_overlay_file(std::size_t items) {
  Generated g;
  g.items = items;
  g.text.reserve(items * 80);
  g.text += "[Overlays]\nNames=";
  for (std::size_t i = 0; i < items; ++i) {
    if (i != 0) g.text += ',';
    g.text += overlay_name(i);
  }
  g.keys = 1;
  for (std::size_t i = 0; i < items; ++i) {
    // Starts with line breaks because the text before it, the name list or the previous overlay,
    // ends without one.
    append(g.text, "\n\n[%s]\nDescription=Overlay %zu\nProducts=%s,%s,%s", overlay_name(i).c_str(),
           i, product_name(i).c_str(), product_name(i + 1).c_str(), product_name(i + 2).c_str());
    g.keys += 2;
  }
  return g;
}

bool write_file(const std::string &path, const std::string &text) {
  std::FILE *f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // fclose comes first so that the file is closed even after a short write, and its result counts
  // because buffered data may fail only when flushed.
  return std::fclose(f) == 0 && ok;
}

}  // namespace dadoz::bench
