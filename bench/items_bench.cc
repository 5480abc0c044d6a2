// Per-item operations on a loaded file at each size: getters, setters,
// insert with delete, and listings (whose cost is divided by the items
// listed). The items are visited in file order and in a fixed random order.
#include <string>
#include <vector>

#include "dadoz.h"
#include "families.h"
#include "harness.h"

namespace dadoz::bench {

namespace {

// One row of the benchmark table. `kind` picks the loader, the data file and the name list, while
// `run` gets only an untyped handle. The type that `run` casts to must therefore be the one the
// family of `kind` loads, because nothing checks it.
struct ItemOp {
  std::string kind;
  std::string name;
  // One operation on item i, whose name (as the operation takes it) is
  // `name`; false when it failed.
  bool (*run)(void *handle, std::size_t i, const char *name);
  // Items one call covers (listings cover the whole file).
  bool per_file;
};

// Searches the table families first and then the section families. Gives null for a kind in
// neither list; register_item_benchmarks() drops such operations, which is why run_item_op() can
// use the result without a test.
const FileFamily *family_of(const std::string &kind) {
  for (const FileFamily &f : table_families()) {
    if (f.kind == kind) return &f;
  }
  for (const FileFamily &f : section_families()) {
    if (f.kind == kind) return &f;
  }
  return nullptr;
}

// Frees each string before the array that holds the pointers. A null array returns at once, so a
// listing that failed and left its pointer null can be passed here too.
void free_names(char **names, uint16_t count) {
  if (names == nullptr) return;
  for (uint16_t i = 0; i < count; ++i) ekdxfm(names[i]);
  ekdxfm(names);
}

// Names as the operations take them, made once per size.
const std::vector<std::string> &names_of(const std::string &kind, std::size_t n) {
  // One list per kind and size, filled on first use and kept until the program ends, so the
  // returned reference stays valid between benchmarks.
  static std::vector<std::string> cache[5][3];
  // Any kind not named here lands in slot 4 and gets overlay names, so a new kind needs its own
  // number, a larger first dimension and a case below.
  const int k = kind == "map"        ? 0
                : kind == "product"  ? 1
                : kind == "registry" ? 2
                : kind == "release"  ? 3
                                     : 4;
  // Expects n to come from kSizes with three entries: every size but the first two shares slot 2,
  // and a list already filled there is returned whatever its length.
  const int s = n == kSizes[0] ? 0 : n == kSizes[1] ? 1 : 2;
  std::vector<std::string> &names = cache[k][s];
  if (names.empty()) {
    names.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
      switch (k) {
        case 0:
          // Several items share one name: with five components per group, items 0 to 4 all give
          // group 0 and item 5 gives group 1.
          names.push_back(group_name(i / kComponentsPerGroup));
          break;
        case 1:
          names.push_back(product_name(i));
          break;
        case 2:
          names.push_back(entry_name(i));
          break;
        case 3:
          // Consecutive packages repeat the name of their release; operations on a single package
          // use the item number instead.
          names.push_back(release_name(i / kPackagesPerRelease));
          break;
        default:
          names.push_back(overlay_name(i));
          break;
      }
    }
  }
  return names;
}

// Relies on the enclosing function having a parameter called `handle`. The cast from void * is
// unchecked.
#define HANDLE(type) static_cast<type *>(handle)

// The table is static because the registered benchmarks keep pointers to its rows and run after
// registration has returned. The lambdas capture nothing, which lets them convert to the plain
// function pointer in ItemOp.
const std::vector<ItemOp> &item_ops() {
  static const std::vector<ItemOp> ops = {
      // Maps: item i is a component of group i / 5; the "exe" one is first.
      {"map", "get size",
       [](void *handle, std::size_t, const char *name) {
         char *out = nullptr, *err = nullptr;
         // The texts handed back are freed within the timed call, so the figures of the getters
         // include that release.
         const int rc = ekdxmgz(HANDLE(ekdx_map), name, "dll", 2, &out, &err);
         ekdxfm(out);
         ekdxfm(err);
         return rc == 0;
       },
       false},
      {"map", "set source",
       [](void *handle, std::size_t, const char *name) {
         char *err = nullptr;
         // The value is a constant, so a component visited again is set to what it already holds.
         // Items 0 to 4 share a group and all set the same component.
         const int rc = ekdxmss(HANDLE(ekdx_map), name, "dll", 2, "DISK2\\NEW.DLL", &err);
         ekdxfm(err);
         return rc == 0;
       },
       false},
      {"map", "insert+delete",
       [](void *handle, std::size_t, const char *name) {
         uint16_t index = 0;
         char *err = nullptr;
         // The insert is given the address of `index` and the delete then uses its value, so the
         // two calls work on the same component.
         int rc = ekdxmi(HANDLE(ekdx_map), name, "hlp", &index, "DISK1\\X.HLP", "C:\\X.HLP", "10",
                         "1", "1", "0", "", "", "", nullptr, nullptr);
         // The delete undoes the insert, which keeps the file at the same size however many
         // iterations run.
         if (rc == 0) rc = ekdxmd(HANDLE(ekdx_map), name, "hlp", index, &err);
         ekdxfm(err);
         return rc == 0;
       },
       false},
      {"map", "count subgroup",
       [](void *handle, std::size_t, const char *name) {
         uint16_t count = 0;
         char *err = nullptr;
         const int rc = ekdxmgn(HANDLE(ekdx_map), name, "dll", &count, &err);
         ekdxfm(err);
         // Also checks the answer: a generated group must hold exactly two "dll" components, or
         // the benchmark stops with an error.
         return rc == 0 && count == 2;
       },
       false},
      {"map", "list groups",
       [](void *handle, std::size_t, const char *) {
         char **names = nullptr, *err = nullptr;
         uint16_t count = 0;
         const int rc = ekdxmgln(HANDLE(ekdx_map), &names, &count, &err);
         free_names(names, count);
         ekdxfm(err);
         return rc == 0;
       },
       true},

      {"product", "get version",
       [](void *handle, std::size_t, const char *name) {
         char *out = nullptr, *err = nullptr;
         const int rc = ekdxpgv(HANDLE(ekdx_product), name, &out, &err);
         ekdxfm(out);
         ekdxfm(err);
         return rc == 0;
       },
       false},
      {"product", "set version",
       [](void *handle, std::size_t, const char *name) {
         char *err = nullptr;
         const int rc = ekdxpsv(HANDLE(ekdx_product), name, "3.1", &err);
         ekdxfm(err);
         return rc == 0;
       },
       false},
      {"product", "insert+delete",
       [](void *handle, std::size_t, const char *) {
         char *err = nullptr;
         // The name is the same for each item and must not occur among the generated products. It
         // is deleted again at once, so the next iteration can insert it.
         int rc = ekdxpi(HANDLE(ekdx_product), "Newproduct", "7", "new.exe", "1.0", "New",
                         "C:\\NEW", "100", &err);
         if (rc == 0) rc = ekdxpd(HANDLE(ekdx_product), "Newproduct", &err);
         ekdxfm(err);
         return rc == 0;
       },
       false},
      {"product", "delete+insert",
       [](void *handle, std::size_t, const char *name) {
         char *err = nullptr;
         // Deleting first frees the name for the insert. The product comes back under the same
         // name but with the fixed values below, so a later visit still finds it. If the insert
         // fails the product stays deleted, and the run ends there.
         int rc = ekdxpd(HANDLE(ekdx_product), name, &err);
         if (rc == 0) {
           rc = ekdxpi(HANDLE(ekdx_product), name, "7", "new.exe", "1.0", "New", "C:\\NEW", "100",
                       &err);
         }
         ekdxfm(err);
         return rc == 0;
       },
       false},
      {"product", "list names",
       [](void *handle, std::size_t, const char *) {
         char **names = nullptr, *err = nullptr;
         uint16_t count = 0;
         const int rc = ekdxpln(HANDLE(ekdx_product), &names, &count, &err);
         free_names(names, count);
         ekdxfm(err);
         return rc == 0;
       },
       true},

      {"registry", "get version",
       [](void *handle, std::size_t, const char *name) {
         char *out = nullptr, *err = nullptr;
         const int rc = ekdxrgv(HANDLE(ekdx_registry), name, &out, &err);
         ekdxfm(out);
         ekdxfm(err);
         return rc == 0;
       },
       false},
      {"registry", "set version",
       [](void *handle, std::size_t, const char *name) {
         char *err = nullptr;
         const int rc = ekdxrsv(HANDLE(ekdx_registry), name, "3.1", &err);
         ekdxfm(err);
         return rc == 0;
       },
       false},
      {"registry", "get references",
       [](void *handle, std::size_t, const char *name) {
         char **names = nullptr, *err = nullptr;
         uint16_t count = 0;
         // This call takes the count before the array, the reverse of the listing calls.
         const int rc = ekdxrgr(HANDLE(ekdx_registry), name, &count, &names, &err);
         free_names(names, count);
         ekdxfm(err);
         return rc == 0;
       },
       false},
      {"registry", "insert+delete",
       [](void *handle, std::size_t, const char *) {
         char *err = nullptr;
         // The pair leaves the number of entries unchanged, as for products.
         int rc = ekdxri(HANDLE(ekdx_registry), "Newentry", "7", "root", "new.exe", "1.0", "New",
                         "100", "11/14/96 09:03:41 AM", "0", &err);
         if (rc == 0) rc = ekdxrd(HANDLE(ekdx_registry), "Newentry", &err);
         ekdxfm(err);
         return rc == 0;
       },
       false},
      {"registry", "list names",
       [](void *handle, std::size_t, const char *) {
         char **names = nullptr, *err = nullptr;
         uint16_t count = 0;
         const int rc = ekdxrln(HANDLE(ekdx_registry), &names, &count, &err);
         free_names(names, count);
         ekdxfm(err);
         return rc == 0;
       },
       true},

      {"release", "get description",
       [](void *handle, std::size_t, const char *name) {
         char *out = nullptr;
         // The release and overlay calls used here have no error text to free; the return code
         // alone tells success.
         const int rc = ekdxlgd(HANDLE(ekdx_release), name, &out);
         ekdxfm(out);
         return rc == 0;
       },
       false},
      {"release", "set description",
       [](void *handle, std::size_t, const char *name) {
         return ekdxlsd(HANDLE(ekdx_release), name, "Changed") == 0;
       },
       false},
      {"release", "package get",
       [](void *handle, std::size_t i, const char *) {
         char *out = nullptr;
         // Needs the item number, since `name` is only the release. The section name is built
         // inside the timed call, and the temporary string lives until the call returns.
         const int rc = ekdxlpgd(HANDLE(ekdx_release), package_section(i).c_str(), &out);
         ekdxfm(out);
         return rc == 0;
       },
       false},
      {"release", "insert+delete",
       [](void *handle, std::size_t, const char *) {
         int rc = ekdxli(HANDLE(ekdx_release), "Newrelease");
         if (rc == 0) rc = ekdxld(HANDLE(ekdx_release), "Newrelease");
         return rc == 0;
       },
       false},
      {"release", "list releases",
       [](void *handle, std::size_t, const char *) {
         char **names = nullptr;
         uint16_t count = 0;
         const int rc = ekdxlgl(HANDLE(ekdx_release), &names, &count);
         free_names(names, count);
         return rc == 0;
       },
       true},

      {"overlay", "get description",
       [](void *handle, std::size_t, const char *name) {
         char *out = nullptr;
         const int rc = ekdxogd(HANDLE(ekdx_overlay), name, &out);
         ekdxfm(out);
         return rc == 0;
       },
       false},
      {"overlay", "set description",
       [](void *handle, std::size_t, const char *name) {
         return ekdxosd(HANDLE(ekdx_overlay), name, "Changed") == 0;
       },
       false},
      {"overlay", "get products",
       [](void *handle, std::size_t, const char *name) {
         char **names = nullptr;
         uint16_t count = 0;
         const int rc = ekdxogm(HANDLE(ekdx_overlay), name, &names, &count);
         free_names(names, count);
         return rc == 0;
       },
       false},
      {"overlay", "insert+delete",
       [](void *handle, std::size_t, const char *) {
         int rc = ekdxoi(HANDLE(ekdx_overlay), "Newoverlay");
         if (rc == 0) rc = ekdxod(HANDLE(ekdx_overlay), "Newoverlay");
         return rc == 0;
       },
       false},
      {"overlay", "list overlays",
       [](void *handle, std::size_t, const char *) {
         char **names = nullptr;
         uint16_t count = 0;
         const int rc = ekdxogl(HANDLE(ekdx_overlay), &names, &count);
         free_names(names, count);
         return rc == 0;
       },
       true},
  };
  return ops;
}

// Loads the file, prepares names and order, then times only the calls of the operation. The
// benchmark library may call this several times with growing iteration counts; each call loads the
// file afresh, so changes made by setters don't carry over.
void run_item_op(benchmark::State &state, const ItemOp *op, std::size_t n, bool random) {
  const FileFamily *family = family_of(op->kind);
  void *handle = family->load(data_path(op->kind, n).c_str());
  if (handle == nullptr) {
    state.SkipWithError("load failed");
    return;
  }
  const std::vector<std::string> &names = names_of(op->kind, n);
  // Declared outside the branch because `order` below may refer to it for the whole run.
  std::vector<std::uint32_t> file_order;
  if (!random) {
    file_order.resize(n);
    for (std::size_t i = 0; i < n; ++i) file_order[i] = static_cast<std::uint32_t>(i);
  }
  const std::vector<std::uint32_t> &order = random ? random_order(n) : file_order;
  // The names laid out in the order of the visits, so that the benchmark's
  // own reading of them is sequential in both orders and at every size:
  // only the library's memory is visited at random.
  std::vector<std::string> visits;
  visits.reserve(n);
  // Keeps name and number paired: if order[0] is 7, visits[0] is names[7] and the first call gets
  // item 7 with that name.
  for (std::size_t k = 0; k < n; ++k) visits.push_back(names[order[k]]);
  std::size_t next = 0;
  for (auto _ : state) {
    if (!op->run(handle, order[next], visits[next].c_str())) {
      // The loop must be left after an error is reported. It breaks instead of returning so that
      // the handle is still released below.
      state.SkipWithError("operation failed");
      break;
    }
    // Wraps by comparison, which spares the timed loop a division: with n = 3 the positions run 0,
    // 1, 2, 0.
    if (++next == n) next = 0;
  }
  family->release(handle);
  // A listing counts as n items per call, so 10 calls on a file of 1000 items count as 10000. The
  // same n is used where one name stands for several items, as with groups and releases.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * (op->per_file ? n : 1)));
}

}  // namespace

void register_item_benchmarks() {
  // Each operation on the items in file order, and (where it takes an item)
  // in a fixed random order, which adds the cache misses of a working set
  // larger than the caches.
  for (const ItemOp &op : item_ops()) {
    if (family_of(op.kind) == nullptr) continue;
    for (bool random : {false, true}) {
      // A listing ignores the item it is given, so a random order would only repeat the same
      // measurement.
      if (random && op.per_file) continue;
      for (std::size_t n : kSizes) {
        // For n = 1000 this gives, for example, "item/map/get size (random)/1000".
        const std::string bench_name = "item/" + op.kind + "/" + op.name +
                                       (random ? " (random)" : "") + "/" + std::to_string(n);
        // Passes the address of the row in the static table, not of a copy, so `op` has to stay a
        // reference in the loop above.
        benchmark::RegisterBenchmark(bench_name.c_str(), run_item_op, &op, n, random)
            ->UseRealTime();
      }
    }
  }
}

}  // namespace dadoz::bench
