// The reliability harness: every exported function run as a small scenario
// on a fresh copy of the family's sample file, with one failure injected at
// the k-th allocation (or file operation), for k = 1, 2, ... until the
// scenario completes.
//
// A World holds one temporary directory with one sample file per family and
// the handles a scenario works on. A scenario loads what it needs (nothing
// fails there), may change the handle, and then makes the one call under
// test. The harness checks after every failing run that
//  - the call gave its success code or one of the codes it may give for the
//    failure (a load: a handle or null),
//  - a failed call changed nothing: the handle reads back as before, and
//    every file of the directory is byte-identical to what it was,
//  - the handle still works: the same call made again with nothing failing
//    succeeds and gives what a run without failures gives,
//  - a call that succeeded after absorbing the failure gave what a run
//    without failures gives.
// Leaks are found by LeakSanitizer in the sanitizer build (each scenario is a
// test of its own, so a report names it).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "dadoz.h"
#include "support/library_files.h"
#include "support/temp_dir.h"

namespace dadoz::reliability {

namespace fs = std::filesystem;

// The code a scenario's call gives for a load that returned null.
constexpr std::int32_t kNullHandle = -1;

inline std::string read_bytes(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_bytes(const fs::path &path, const std::string &bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Every file of a directory with its contents.
using Snapshot = std::map<std::string, std::string>;

inline Snapshot snapshot(const fs::path &dir) {
  Snapshot files;
  for (const auto &entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file()) {
      files[fs::relative(entry.path(), dir).generic_string()] = read_bytes(entry.path());
    }
  }
  return files;
}

// What two snapshots differ in, for a failure message.
inline std::string difference(const Snapshot &before, const Snapshot &after) {
  std::string text;
  for (const auto &[name, bytes] : before) {
    auto it = after.find(name);
    if (it == after.end()) {
      text += " removed " + name + ";";
    } else if (it->second != bytes) {
      text += " changed " + name + ";";
    }
  }
  for (const auto &[name, bytes] : after) {
    if (before.count(name) == 0) text += " added " + name + ";";
  }
  return text;
}

// Sample files, one per family. Small, but with every kind of record and
// value their readers know.
inline const char kProductFile[] =
    "# number name parent filename version label location size visible selected open\n"
    "1 Setup root \"setup.exe\" \"1.0\" \"Setup\" \"c:/apps/setup\" 120 true false true\n"
    "  \"Installs it\" \"DISK1\"\n"
    "2 Alpha Setup \"alpha.exe\" \"2.10\" \"Alpha Tools\" \"C:\\APPS\\ALPHA\" 3072 false true "
    "false\n"
    "  \"Alpha tools\" \"DISK1\"\n"
    "3 setupinstver root \"inst.ver\" \"7\" \"Installer\" \"\" 7 false false true \"\" \"DISK2\"\n";

inline const char kMapFile[] =
    "BASE \"exe\" \"disk1/setup.exe\" \"c:\\bin\\setup.exe\" 120000 true false false 1 2 3 "
    "\"Sample\" \"Setup\" \"setup.exe\"\n"
    "     \"exe\" \"disk1/tool.exe\" \"c:\\bin\\tool.exe\" 4096 false false false 1 1 0 \"\" \"\" "
    "\"\"\n"
    "     \"dll\" \"disk1/core.dll\" \"c:\\bin\\core.dll\" 65536 false false true 2 1 0 \"\" \"\" "
    "\"\"\n"
    "HELP \"hlp\" \"disk2/guide.hlp\" \"c:\\help\\guide.hlp\" 2048 false true false 2 1 0 "
    "\"Sample\" \"Guide\" \"winhelp.exe\"\n";

inline const char kRegistryFile[] =
    "\n"
    "1 Setup root \"setup.exe\" \"1.0\" \"Setup\" 120 \"11/14/96 09:03:41 AM\" [] \"The "
    "installer\" true\n"
    "2 Alpha Setup \"alpha.exe\" \"2.11\" \"Alpha Tools\" 3072 \"01/02/96 03:04:05 PM\" [Setup] "
    "\"Alpha tools\" true\n"
    "3 Beta Setup \"beta.exe\" \"3.0\" \"Beta\" 45 \"12/31/99 11:59:59 PM\" [Alpha,Setup] "
    "\"Beta\" false\n";

inline const char kReleaseFile[] =
    "[General]\nFORMAT_VERSION=1.0.0.0.0\nRELEASE=R1,R2\n"
    "[R1]\nDESCRIPTION=First release\nVERSION=1.0\nPART_NUMBER=A-100\nPACKAGES=P1,P2\n"
    "[R2]\nDESCRIPTION=Second release\nVERSION=2.0\nPART_NUMBER=A-200\nPACKAGES=p2\n"
    "[P1]\nNAME=Package one\nDESCRIPTION=The first package\nVERSION=1.1\nOS=NT\n"
    "OS_VERSION=4.0\nMEDIA=CD\nLONG_NAME=Package number one\n"
    "[P2]\nNAME=Package two\nVERSION=2.2\n";

inline const char kOverlayFile[] =
    "[Overlays]\nNames=Base,Extra\n"
    "[Base]\nDescription=Base overlay\nProducts=P1,P2\n"
    "[Extra]\nDescription=Extra overlay\nProducts=P3";

// The library's path form of a native path.
inline std::string library_path(const fs::path &path) {
  return testing::win(path);
}

using testing::take;

// Takes over an array of texts the library handed out.
inline std::string take(char **names, std::uint16_t count) {
  std::string text = names == nullptr ? "<null>" : "";
  for (std::uint16_t i = 0; names != nullptr && i < count; ++i) {
    text += take(names[i]) + ",";
  }
  ekdxfm(names);
  return text;
}

// The directory, the sample files and the handles of one run.
struct World {
  testing::TempDir dir{"dadoz-reliability-"};
  ekdx_product *product = nullptr;
  ekdx_map *map = nullptr;
  ekdx_release *release_list = nullptr;
  ekdx_overlay *overlay = nullptr;
  ekdx_registry *registry = nullptr;

  // Out parameters of the call under test.
  char *out = nullptr;
  char *err = nullptr;
  char **names = nullptr;
  std::uint16_t count = 0;
  std::uint16_t index = 0;

  // The files in the library's path form, made before anything fails.
  std::string product_path = path("setup.prd");
  std::string map_path = path("setup.map");
  std::string new_product_path = path("new.prd");
  std::string new_map_path = path("new.map");
  std::string release_path = path("setup.rel");
  std::string overlay_path = path("setup.ovl");
  std::string registry_dir = library_path(dir.path());

  World() {
    write_bytes(file("setup.prd"), kProductFile);
    write_bytes(file("setup.map"), kMapFile);
    write_bytes(file("setup.rel"), kReleaseFile);
    write_bytes(file("setup.ovl"), kOverlayFile);
    fs::create_directory(file("VEZIDIZ"));
    write_bytes(file("VEZIDIZ") / "MAIN.RGS", kRegistryFile);
  }
  ~World() { release(); }

  fs::path file(const char *name) const { return fs::path(dir.path()) / name; }
  std::string path(const char *name) const { return library_path(file(name)); }

  void load_product() {
    char *e = nullptr;
    product = ekdxpl(product_path.c_str(), &e);
    ekdxfm(e);
  }
  void load_map() {
    char *e = nullptr;
    map = ekdxml(map_path.c_str(), &e, DADOZ_PLATFORM_NT);
    ekdxfm(e);
  }
  void load_release() {
    char *e = nullptr;
    release_list = ekdxll(release_path.c_str(), &e);
    ekdxfm(e);
  }
  void load_registry() {
    char *e = nullptr;
    registry = ekdxrl(registry_dir.c_str(), "MAIN", nullptr, &e);
    ekdxfm(e);
  }
  void load_overlay() {
    char *e = nullptr;
    overlay = ekdxol(overlay_path.c_str(), &e);
    ekdxfm(e);
  }

  // What the call handed out, taken over (the error text is left out: it
  // may be missing when memory runs out).
  std::string outputs() {
    std::string text = take(out) + "|" + take(names, count) + "|" + std::to_string(count) + "|" +
                       std::to_string(index);
    out = nullptr;
    names = nullptr;
    count = index = 0;
    ekdxfm(err);
    err = nullptr;
    return text;
  }

  void release() {
    outputs();
    if (product != nullptr) ekdxpr(product);
    if (map != nullptr) ekdxmr(map);
    if (release_list != nullptr) ekdxlr(release_list);
    if (overlay != nullptr) ekdxor(overlay);
    if (registry != nullptr) ekdxrr(registry);
    registry = nullptr;
    product = nullptr;
    map = nullptr;
    release_list = nullptr;
    overlay = nullptr;
  }
};

// Everything a product handle holds, read through the getters.
inline std::string product_digest(ekdx_product *handle) {
  if (handle == nullptr) return "<null>";
  using Getter = std::int32_t (*)(ekdx_product *, const char *, char **, char **);
  static const Getter getters[] = {ekdxpgi, ekdxpgp, ekdxpgv,  ekdxpgs,  ekdxpgb, ekdxpgl,
                                   ekdxpgf, ekdxpgc, ekdxpgvs, ekdxpgsl, ekdxpgst};
  std::string text;
  char **names = nullptr;
  std::uint16_t count = 0;
  char *err = nullptr;
  const std::int32_t listed = ekdxpln(handle, &names, &count, &err);
  text += std::to_string(listed) + ":" + take(names, count) + "\n";
  ekdxfm(err);
  // The listing leaves out the "instver" products: ask for them by name.
  for (const char *name : {"Setup", "Alpha", "setupinstver", "Gamma"}) {
    text += name;
    for (Getter getter : getters) {
      char *out = nullptr;
      const std::int32_t code = getter(handle, name, &out, &err);
      ekdxfm(err);
      text += " " + std::to_string(code) + "=" + take(out);
    }
    text += "\n";
  }
  return text;
}

// Everything a map handle holds, read through the getters.
inline std::string map_digest(ekdx_map *map) {
  if (map == nullptr) return "<null>";
  using Getter =
      std::int32_t (*)(ekdx_map *, const char *, const char *, std::uint16_t, char **, char **);
  static const Getter getters[] = {ekdxmgs, ekdxmgd, ekdxmgz, ekdxmgi, ekdxmga, ekdxmgp};
  std::string text;
  char **groups = nullptr;
  std::uint16_t group_count = 0;
  char *err = nullptr;
  text += std::to_string(ekdxmgln(map, &groups, &group_count, &err)) + "\n";
  ekdxfm(err);
  std::vector<std::string> group_names;
  for (std::uint16_t g = 0; groups != nullptr && g < group_count; ++g) {
    group_names.push_back(take(groups[g]));
  }
  ekdxfm(groups);
  for (const std::string &group : group_names) {
    char **subgroups = nullptr;
    std::uint16_t subgroup_count = 0;
    text += group + " " +
            std::to_string(ekdxmsgln(map, group.c_str(), &subgroups, &subgroup_count, &err)) + "\n";
    ekdxfm(err);
    std::set<std::string> seen;
    for (std::uint16_t s = 0; subgroups != nullptr && s < subgroup_count; ++s) {
      const std::string subgroup = take(subgroups[s]);
      if (!seen.insert(subgroup).second) continue;
      std::uint16_t n = 0;
      ekdxmgn(map, group.c_str(), subgroup.c_str(), &n, &err);
      ekdxfm(err);
      for (std::uint16_t i = 1; i <= n; ++i) {
        text += "  " + subgroup + "#" + std::to_string(i);
        for (Getter getter : getters) {
          char *out = nullptr;
          const std::int32_t code = getter(map, group.c_str(), subgroup.c_str(), i, &out, &err);
          ekdxfm(err);
          text += " " + std::to_string(code) + "=" + take(out);
        }
        text += "\n";
      }
    }
    ekdxfm(subgroups);
  }
  return text;
}

// Everything a release handle holds, read through the getters.
inline std::string release_digest(ekdx_release *handle) {
  if (handle == nullptr) return "<null>";
  using Getter = std::int32_t (*)(ekdx_release *, const char *, char **);
  static const Getter release_getters[] = {ekdxlgd, ekdxlgv, ekdxlgpn};
  static const Getter package_getters[] = {ekdxlpgd,  ekdxlpgv, ekdxlpgo,
                                           ekdxlpgov, ekdxlpgm, ekdxlpgl};
  char **names = nullptr;
  std::uint16_t count = 0;
  std::string text = std::to_string(ekdxlgl(handle, &names, &count)) + ":";
  std::vector<std::string> releases;
  for (std::uint16_t i = 0; names != nullptr && i < count; ++i) releases.push_back(names[i]);
  text += take(names, count) + "\n";
  for (const std::string &release : releases) {
    text += release;
    for (Getter getter : release_getters) {
      char *out = nullptr;
      const std::int32_t code = getter(handle, release.c_str(), &out);
      text += " " + std::to_string(code) + "=" + take(out);
    }
    char **packages = nullptr;
    std::uint16_t package_count = 0;
    const std::int32_t code = ekdxlgp(handle, release.c_str(), &packages, &package_count);
    text += " " + std::to_string(code) + "=" + take(packages, package_count) + "\n";
  }
  // Packages by section name, those a scenario may add among them.
  for (const char *section : {"P1", "P2", "P9"}) {
    text += section;
    for (Getter getter : package_getters) {
      char *out = nullptr;
      const std::int32_t code = getter(handle, section, &out);
      text += " " + std::to_string(code) + "=" + take(out);
    }
    text += "\n";
  }
  return text;
}

// Everything an overlay handle holds, read through the getters.
inline std::string overlay_digest(ekdx_overlay *handle) {
  if (handle == nullptr) return "<null>";
  char **names = nullptr;
  std::uint16_t count = 0;
  std::string text = std::to_string(ekdxogl(handle, &names, &count)) + ":";
  std::vector<std::string> overlays;
  for (std::uint16_t i = 0; names != nullptr && i < count; ++i) overlays.push_back(names[i]);
  text += take(names, count) + "\n";
  for (const std::string &overlay : overlays) {
    char *description = nullptr;
    const std::int32_t described = ekdxogd(handle, overlay.c_str(), &description);
    text += overlay + " " + std::to_string(described) + "=" + take(description);
    char **products = nullptr;
    std::uint16_t product_count = 0;
    const std::int32_t code = ekdxogm(handle, overlay.c_str(), &products, &product_count);
    text += " " + std::to_string(code) + "=" + take(products, product_count) + "\n";
  }
  return text;
}

// Everything a registry handle holds, read through the getters.
inline std::string registry_digest(ekdx_registry *handle) {
  if (handle == nullptr) return "<null>";
  using Getter = std::int32_t (*)(ekdx_registry *, const char *, char **, char **);
  static const Getter getters[] = {ekdxrgi, ekdxrgp, ekdxrgv, ekdxrgb,  ekdxrgf,
                                   ekdxrgs, ekdxrgc, ekdxrgm, ekdxrgvs, ekdxrgst};
  char **names = nullptr;
  std::uint16_t count = 0;
  char *err = nullptr;
  const std::int32_t listed = ekdxrln(handle, &names, &count, &err);
  ekdxfm(err);
  std::vector<std::string> entries;
  for (std::uint16_t i = 0; names != nullptr && i < count; ++i) entries.push_back(names[i]);
  std::string text = std::to_string(listed) + ":" + take(names, count) + "\n";
  for (const std::string &entry : entries) {
    text += entry;
    for (Getter getter : getters) {
      char *out = nullptr;
      const std::int32_t code = getter(handle, entry.c_str(), &out, &err);
      ekdxfm(err);
      text += " " + std::to_string(code) + "=" + take(out);
    }
    char **references = nullptr;
    std::uint16_t reference_count = 0;
    const std::int32_t code = ekdxrgr(handle, entry.c_str(), &reference_count, &references, &err);
    ekdxfm(err);
    text += " " + std::to_string(code) + "=" + take(references, reference_count) + "\n";
  }
  return text;
}

inline std::string digest(const World &world) {
  return product_digest(world.product) + map_digest(world.map) + registry_digest(world.registry) +
         release_digest(world.release_list) + overlay_digest(world.overlay);
}

// What a call that handed out nothing leaves in World::outputs().
inline constexpr char kNothingHandedOut[] = "<null>|<null>|0|0";

// One call under test.
struct Scenario {
  std::string name;
  // Loads and changes what the call needs; nothing fails here.
  std::function<void(World &)> prepare;
  // The call: its code, or kNullHandle for a load that gave null.
  std::function<std::int32_t(World &)> call;
  // The codes the call may give, besides its success code, when an
  // allocation fails and when a file operation fails.
  std::set<std::int32_t> nomem_codes = {};
  std::set<std::int32_t> io_codes = {};
  std::int32_t success = DADOZ_OK;
  // For calls that may succeed in spite of a failure with less than a clean
  // run gives (a getter whose copy could not be made gives a null text and
  // 0; a release file read on with a package list cut short): told the
  // outputs, says whether what the world holds now is such a result.
  std::function<bool(World &, const std::string &outputs)> accept_less = nullptr;
};

// What one run of a scenario left.
struct RunResult {
  std::int32_t code = 0;
  std::string outputs;
  std::string digest;
  Snapshot files;
};

// How a failure is injected: `arm(k)` makes the k-th operation from now
// fail, `disarm()` turns it off and tells whether anything was made to fail,
// `counter()` counts the operations so far.
struct Injector {
  std::function<void(std::uint64_t)> arm;
  std::function<bool()> disarm;
  std::function<std::uint64_t()> counter;
};

// Runs `scenario` once without failures, then once for every k up to the
// number of operations the clean run made, and checks every run. Gives the
// number of runs in which a failure was injected.
inline int run_scenario(const Scenario &scenario, const std::set<std::int32_t> &failure_codes,
                        const Injector &injector) {
  RunResult clean;
  std::uint64_t operations = 0;
  {
    World world;
    if (scenario.prepare) scenario.prepare(world);
    const std::uint64_t start = injector.counter();
    clean.code = scenario.call(world);
    operations = injector.counter() - start;
    clean.outputs = world.outputs();
    clean.digest = digest(world);
    clean.files = snapshot(world.dir.path());
  }
  EXPECT_EQ(clean.code, scenario.success) << "the call fails with nothing failing";
  if (clean.code != scenario.success) return 0;

  int injected = 0;
  for (std::uint64_t k = 1; k <= operations; ++k) {
    World world;
    if (scenario.prepare) scenario.prepare(world);
    const std::string before_digest = digest(world);
    const Snapshot before_files = snapshot(world.dir.path());

    injector.arm(k);
    const std::int32_t code = scenario.call(world);
    const bool failed = injector.disarm();
    if (!failed) break;  // fewer operations this time: done
    ++injected;

    const std::string at = " (failure injected at operation " + std::to_string(k) + ")";
    const std::string outputs = world.outputs();
    const Snapshot files = snapshot(world.dir.path());
    if (code == scenario.success) {
      // The failure was absorbed: the result must be that of a clean run,
      // or a lesser one the call's description allows.
      if (scenario.accept_less && (outputs != clean.outputs || digest(world) != clean.digest) &&
          scenario.accept_less(world, outputs)) {
        EXPECT_EQ(files, clean.files) << difference(clean.files, files) << at;
        EXPECT_EQ(snapshot(world.dir.path()), files) << "checking the lesser result wrote" << at;
        if (::testing::Test::HasFailure()) break;
        continue;
      }
      EXPECT_EQ(outputs, clean.outputs) << at;
      EXPECT_EQ(digest(world), clean.digest) << at;
      EXPECT_EQ(files, clean.files) << difference(clean.files, files) << at;
      if (::testing::Test::HasFailure()) break;  // one run's report is enough
      continue;
    }
    EXPECT_TRUE(failure_codes.count(code) != 0) << "code " << code << at;
    EXPECT_EQ(digest(world), before_digest) << "a failed call changed the handle" << at;
    EXPECT_EQ(files, before_files)
        << "a failed call changed the files:" << difference(before_files, files) << at;
    // The handle is whole: the same call, made again, succeeds.
    const std::int32_t again = scenario.call(world);
    EXPECT_EQ(again, scenario.success) << "the call fails when made again" << at;
    if (again == scenario.success) {
      EXPECT_EQ(world.outputs(), clean.outputs) << "made again" << at;
      EXPECT_EQ(digest(world), clean.digest) << "made again" << at;
      const Snapshot files_again = snapshot(world.dir.path());
      EXPECT_EQ(files_again, clean.files) << difference(clean.files, files_again) << at;
    }
    if (::testing::Test::HasFailure()) break;  // one run's report is enough
  }
  return injected;
}

}  // namespace dadoz::reliability
