/*
 * Wraps the C interface of each file kind in functions of one shape, so that the benchmarks can
 * load, change, save and release any kind through an untyped handle. A handle comes from a kind's
 * load and must go back to the same kind's functions, which cast it without a check. Error texts
 * are freed unread, so callers learn of a failure only from a null handle, a false or a nonzero
 * result.
 */
#include "families.h"

#include "dadoz.h"
#include "generate.h"

namespace dadoz::bench {

namespace {

void *map_load(const char *path) {
  char *err = nullptr;
  ekdx_map *map = ekdxml(path, &err, DADOZ_PLATFORM_NT);
  ekdxfm(err);
  return map;
}
void map_release(void *h) {
  ekdxmr(static_cast<ekdx_map *>(h));
}
bool map_change(void *h, std::size_t i) {
  char *err = nullptr;
  // Item i is mapped to its group, and the change goes to that group's "exe" component, the one
  // the generator puts first. Items 5 to 9 therefore all change Group000001.
  const int rc = ekdxmsz(static_cast<ekdx_map *>(h), group_name(i / kComponentsPerGroup).c_str(),
                         "exe", 1, "4097", &err);
  ekdxfm(err);
  return rc == 0;
}
int map_save(void *h) {
  return ekdxms(static_cast<ekdx_map *>(h));
}

void *product_load(const char *path) {
  char *err = nullptr;
  ekdx_product *p = ekdxpl(path, &err);
  ekdxfm(err);
  return p;
}
void product_release(void *h) {
  ekdxpr(static_cast<ekdx_product *>(h));
}
bool product_change(void *h, std::size_t i) {
  char *err = nullptr;
  const int rc = ekdxpsv(static_cast<ekdx_product *>(h), product_name(i).c_str(), "2.0", &err);
  ekdxfm(err);
  return rc == 0;
}
int product_save(void *h) {
  return ekdxps(static_cast<ekdx_product *>(h));
}

// A registry is named by its directory and its name: the path is
// <directory>/VEZIDIZ/<name>.RGS.
void *registry_load(const char *path) {
  const std::string p(path);
  const std::size_t slash = p.rfind('/');
  // The search starts before the last slash to find the one in front of VEZIDIZ. For
  // "/tmp/b/VEZIDIZ/registry_1000.RGS" the directory is "/tmp/b" and the name "registry_1000",
  // with the 4 below cutting off ".RGS".
  const std::size_t home = p.rfind('/', slash - 1);
  const std::string directory = p.substr(0, home);
  const std::string name = p.substr(slash + 1, p.size() - slash - 1 - 4);
  char *err = nullptr;
  ekdx_registry *r = ekdxrl(directory.c_str(), name.c_str(), nullptr, &err);
  ekdxfm(err);
  return r;
}
void registry_release(void *h) {
  ekdxrr(static_cast<ekdx_registry *>(h));
}
bool registry_change(void *h, std::size_t i) {
  char *err = nullptr;
  const int rc = ekdxrsv(static_cast<ekdx_registry *>(h), entry_name(i).c_str(), "2.0", &err);
  ekdxfm(err);
  return rc == 0;
}
int registry_save(void *h) {
  return ekdxrs(static_cast<ekdx_registry *>(h));
}

void *release_load(const char *path) {
  char *err = nullptr;
  ekdx_release *r = ekdxll(path, &err);
  ekdxfm(err);
  return r;
}
void release_release(void *h) {
  ekdxlr(static_cast<ekdx_release *>(h));
}
bool release_change(void *h, std::size_t i) {
  // The index counts packages, while the change is made to the release that lists the package: 42
  // leads to Rel000004.
  return ekdxlsd(static_cast<ekdx_release *>(h), release_name(i / kPackagesPerRelease).c_str(),
                 "Changed") == 0;
}
int release_save(void *h) {
  return ekdxls(static_cast<ekdx_release *>(h), 1);
}

void *overlay_load(const char *path) {
  char *err = nullptr;
  ekdx_overlay *o = ekdxol(path, &err);
  ekdxfm(err);
  return o;
}
void overlay_release(void *h) {
  ekdxor(static_cast<ekdx_overlay *>(h));
}
bool overlay_change(void *h, std::size_t i) {
  return ekdxosd(static_cast<ekdx_overlay *>(h), overlay_name(i).c_str(), "Changed") == 0;
}
int overlay_save(void *h) {
  return ekdxos(static_cast<ekdx_overlay *>(h), 1);
}

}  // namespace

const std::vector<FileFamily> &table_families() {
  // Static because the registered benchmarks keep pointers to these elements and use them long
  // after registration. The kind strings must match those that generated() tests for.
  static const std::vector<FileFamily> families = {
      {"map", map_load, map_release, map_change, map_save},
      {"product", product_load, product_release, product_change, product_save},
      {"registry", registry_load, registry_release, registry_change, registry_save},
  };
  return families;
}

const std::vector<FileFamily> &section_families() {
  static const std::vector<FileFamily> families = {
      {"release", release_load, release_release, release_change, release_save},
      {"overlay", overlay_load, overlay_release, overlay_change, overlay_save},
  };
  return families;
}

}  // namespace dadoz::bench
