// The release-list functions (ekdxl...): load a release file, list, add and
// remove releases, read and change the fields of releases and packages, save
// and release.
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>

#include "dadoz.h"
#include "frame/boundary.h"
#include "frame/message_context.h"
#include "lists/comma_list.h"
#include "lists/handle_memory.h"
#include "lists/release.h"
#include "lists/release_file.h"
#include "lists/section_file.h"
#include "lists/section_source.h"

namespace dadoz::lists {
namespace {

// The exported functions at the end check nothing themselves beyond a few null handles: they run a
// helper of the unnamed namespace, or a small lambda, through a guard that is given fallback
// codes. Loading makes the one handle that the other calls take, and ekdxlr ends its life. The
// handle holds the releases and a registry of packages, and a release only points at registry
// nodes, so one package can stand in several releases. Inserting and removing set the modified
// flag, which an unforced save looks at together with the file's recorded state and the partial
// flag.
Release *find_release(ekdx_release *handle, const char *name) noexcept {
  return name == nullptr ? nullptr : handle->releases.find(name);
}

// Looks in the registry of the whole handle, not in one release. A null section counts as not
// found without the registry being asked.
PackageNode *find_package(ekdx_release *handle, const char *section) noexcept {
  return section == nullptr ? nullptr : handle->packages.find(section);
}

void set_out(char **out, std::string_view value) noexcept {
  if (out != nullptr) *out = caller_copy(value);
}

// The getters and setters of one text field of a release.
std::int32_t release_get(ekdx_release *handle, const char *name, char **out, Release::Field field) {
  if (handle == nullptr) return DADOZ_RELEASE_NULL_HANDLE;  // out left as it was
  // Cleared before the lookup, so a caller that gets "not found" holds null and not a stale
  // pointer.
  if (out != nullptr) *out = nullptr;
  Release *release = find_release(handle, name);
  if (release == nullptr) return DADOZ_RELEASE_NOT_FOUND;
  // The caller gets what caller_copy returns, not a view into the release, whose text a later set
  // may replace.
  set_out(out, release->get(field));
  return DADOZ_OK;
}

std::int32_t release_set(ekdx_release *handle, const char *name, const char *text,
                         Release::Field field) {
  if (handle == nullptr) return DADOZ_RELEASE_NULL_HANDLE;
  Release *release = find_release(handle, name);
  if (release == nullptr) return DADOZ_RELEASE_NOT_FOUND;
  release->set(field, text_view(text));
  return DADOZ_OK;
}

std::int32_t package_get(ekdx_release *handle, const char *section, char **out,
                         Package::Field field) {
  if (handle == nullptr) return DADOZ_RELEASE_NULL_HANDLE;  // out left as it was
  if (out != nullptr) *out = nullptr;
  PackageNode *node = find_package(handle, section);
  if (node == nullptr) return DADOZ_PACKAGE_NOT_FOUND;
  set_out(out, node->package.get(field));
  return DADOZ_OK;
}

std::int32_t package_set(ekdx_release *handle, const char *section, const char *text,
                         Package::Field field) {
  if (handle == nullptr) return DADOZ_RELEASE_NULL_HANDLE;
  PackageNode *node = find_package(handle, section);
  if (node == nullptr) return DADOZ_PACKAGE_NOT_FOUND;
  // The node is shared: every release whose list points at it shows the new text.
  node->package.set(field, text_view(text));
  return DADOZ_OK;
}

// From the moment handle_open succeeds this function owns the handle, so each exit but the
// successful one must delete it first.
ekdx_release *load(const char *file_name, char **err) {
  ekdx_release *handle = handle_open<ekdx_release>(file_name, DADOZ_MSG_RELEASE_HANDLE, err);
  if (handle == nullptr) return nullptr;
  try {
    // The source is needed only during the load; what a later save needs is kept in the handle.
    const SectionSource source(handle->file_name.c_str());
    // A file that could not be read is not one of the wrong format.
    if (!source.file_read()) {
      handle_delete(handle);
      set_error_text(DADOZ_MSG_FILE_STATUS, err);
      return nullptr;
    }
    // Kept because save hands it back to both the writable check and the writer.
    handle->format_version = source.value("General", "FORMAT_VERSION");
    switch (release_file_read(source, &handle->releases, &handle->packages, &handle->partial)) {
      case ReleaseRead::ok:
        if (err != nullptr) *err = nullptr;
        return handle;
      case ReleaseRead::rejected:  // no message, and err is left as it was
        handle_delete(handle);
        return nullptr;
      // Leaves the switch for the code after the try, so too many entries are reported just like
      // memory running out.
      case ReleaseRead::too_many:
        break;
    }
  } catch (const std::bad_alloc &) {
  }
  // Reached by too_many and by a caught bad_alloc. The handle is declared outside the try so that
  // it can still be deleted here.
  handle_delete(handle);
  set_error_text(DADOZ_MSG_NOMEM, err);
  return nullptr;
}

// Does not look for an equal name before appending. The steps that can fail come first, and a
// failure to store the name has a code of its own, apart from a failure to grow the list.
std::int32_t insert(ekdx_release *handle, const char *name) {
  if (handle == nullptr) return DADOZ_RELEASE_NULL_HANDLE;
  Release release;
  try {
    const std::string_view text = text_view(name);
    // make calls this twice for the text, once to measure and once to copy, so it must give the
    // same view both times. Only the first text is stored; those past the end of a pack read as
    // empty.
    release.fields = TextPack::make(1, [text](std::size_t) { return text; });
  } catch (const std::bad_alloc &) {
    return DADOZ_RELEASE_NAME_NOMEM;
  }
  // The count of releases is 16-bit; a release that would wrap it is not made.
  if (handle->releases.size() >= UINT16_MAX) return DADOZ_RELEASE_NOMEM;
  try {
    handle->releases.append(std::move(release));
  } catch (const std::bad_alloc &) {
    return DADOZ_RELEASE_NOMEM;
  }
  // Set only after the append, so a failed insert gives an unforced save nothing to write.
  handle->modified = true;
  return DADOZ_OK;
}

std::int32_t remove(ekdx_release *handle, const char *name) {
  if (handle == nullptr) return DADOZ_RELEASE_NULL_HANDLE;
  if (name == nullptr) return DADOZ_RELEASE_NOT_FOUND;
  PackageRegistry &registry = handle->packages;
  // One drop for each list entry matches the one refer or add_new that set_packages makes for each
  // entry, so a package listed twice is dropped twice.
  const bool found = handle->releases.remove_first(name, [&registry](Release &release) {
    for (PackageNode *node : release.packages) registry.drop(node->package.section());
  });
  if (!found) return DADOZ_RELEASE_NOT_FOUND;
  handle->modified = true;
  return DADOZ_OK;
}

// Builds the whole new list aside and moves it into the release only when complete, so a failure
// leaves the release's old list in place.
std::int32_t set_packages(ekdx_release *handle, const char *name, const char *const *sections,
                          std::uint16_t count) {
  if (handle == nullptr) return DADOZ_RELEASE_NULL_HANDLE;
  Release *release = find_release(handle, name);
  if (release == nullptr) return DADOZ_PACKAGE_RELEASE_NOT_FOUND;
  // A null array is taken as an empty list whatever the count says: the loop does not run and the
  // release ends with no packages.
  if (sections == nullptr) count = 0;
  PackageRegistry &registry = handle->packages;
  Vec<PackageNode *> packages;
  try {
    // Room is made before any reference is taken. Were a push_back to throw after refer, that
    // reference would be missing from the list and the rollback would not drop it.
    packages.reserve(count);
    for (std::uint16_t i = 0; i < count; ++i) {
      const std::string_view section = text_view(sections[i]);
      // For "A", "B", "A" with only "A" registered, this refers to A, adds B, then refers to A
      // again. If making B's texts runs out of memory, the list holds A once and the rollback
      // drops it once.
      if (PackageNode *known = registry.find(section)) {
        packages.push_back(registry.refer(known));  // reserved: cannot throw
        continue;
      }
      // The first two texts of a new package both start as the section name: for "P1" the pack
      // holds two texts and four characters.
      Package package;
      package.fields = TextPack::make(2, [section](std::size_t) { return section; });
      packages.push_back(registry.add_new(std::move(package)));  // reserved: cannot throw
    }
  } catch (const std::bad_alloc &) {
    // All or nothing: the references taken so far are given back, so the
    // registry is as it was.
    for (PackageNode *node : packages) registry.drop(node->package.section());
    return DADOZ_NOMEM;
  }
  // The old list's references are kept: its packages stay registered.
  release->packages = std::move(packages);
  return DADOZ_OK;
}

std::int32_t save(ekdx_release *handle, std::int32_t force) {
  if (handle == nullptr) return DADOZ_RELEASE_NULL_HANDLE;
  // The request only borrows the name and the recorded file state from the handle, which must
  // outlive the save. Any nonzero force counts as forced.
  const SectionSave request{handle->file_name.c_str(), &handle->file_time, handle->modified,
                            force != 0};
  // Asked only once the file check has decided to write. An unforced save of an unmodified, partly
  // loaded handle whose file can be read therefore returns DADOZ_OK, not DADOZ_PARTIAL_LOAD.
  const auto refusal = [handle]() -> std::int32_t {
    if (handle->partial) return DADOZ_PARTIAL_LOAD;
    if (!release_file_writable(handle->format_version, handle->releases, handle->packages)) {
      return DADOZ_UNWRITABLE_VALUE;
    }
    return DADOZ_OK;
  };
  // The contents are built whole in memory before the file is replaced, so running out of memory
  // while building them leaves the old file as it was.
  return section_file_save(request, refusal, [handle](Text *out) {
    release_file_write(handle->format_version, handle->releases, handle->packages, out);
  });
}

}  // namespace
}  // namespace dadoz::lists

using dadoz::guarded;
using dadoz::lists::Package;
using dadoz::lists::Release;

extern "C" {

DADOZ_API ekdx_release *DADOZ_CALL ekdxll(const char *file_name, char **err) {
  return dadoz::guarded_ptr([&] { return dadoz::lists::load(file_name, err); });
}

DADOZ_API int32_t DADOZ_CALL ekdxlgl(ekdx_release *handle, char ***names, uint16_t *count) {
  return guarded(DADOZ_OK, DADOZ_OK, [&]() -> int32_t {
    if (handle == nullptr) return DADOZ_RELEASE_NULL_HANDLE;  // out left as it was
    // Both outputs are reset before the lookup or the copying, and either may be null when the
    // caller does not want it.
    if (names != nullptr) *names = nullptr;
    if (count != nullptr) *count = 0;
    dadoz::lists::caller_names(handle->releases, names, count);
    return DADOZ_OK;
  });
}

DADOZ_API int32_t DADOZ_CALL ekdxli(ekdx_release *handle, const char *name) {
  return guarded(DADOZ_RELEASE_NOMEM, DADOZ_RELEASE_NOMEM,
                 [&] { return dadoz::lists::insert(handle, name); });
}

DADOZ_API int32_t DADOZ_CALL ekdxld(ekdx_release *handle, const char *name) {
  return guarded(DADOZ_NOMEM, DADOZ_NOMEM, [&] { return dadoz::lists::remove(handle, name); });
}

// Defines a getter and setter pair for one field. The last argument is pasted after Release::, so
// it must be the bare enumerator name.
#define DADOZ_RELEASE_FIELD(get, set, field)                                                       \
  DADOZ_API int32_t DADOZ_CALL get(ekdx_release *handle, const char *name, char **out) {           \
    return guarded(DADOZ_OK, DADOZ_OK,                                                             \
                   [&] { return dadoz::lists::release_get(handle, name, out, Release::field); });  \
  }                                                                                                \
  DADOZ_API int32_t DADOZ_CALL set(ekdx_release *handle, const char *name, const char *text) {     \
    return guarded(DADOZ_NOMEM, DADOZ_NOMEM,                                                       \
                   [&] { return dadoz::lists::release_set(handle, name, text, Release::field); }); \
  }

// No semicolon follows these uses, as each expands to complete function definitions.
DADOZ_RELEASE_FIELD(ekdxlgd, ekdxlsd, kDescription)
DADOZ_RELEASE_FIELD(ekdxlgv, ekdxlsv, kVersion)
DADOZ_RELEASE_FIELD(ekdxlgpn, ekdxlspn, kPartNumber)

DADOZ_API int32_t DADOZ_CALL ekdxlgp(ekdx_release *handle, const char *name, char ***names,
                                     uint16_t *count) {
  return guarded(DADOZ_OK, DADOZ_OK, [&]() -> int32_t {
    if (handle == nullptr) return DADOZ_RELEASE_NULL_HANDLE;  // out left as it was
    if (names != nullptr) *names = nullptr;
    if (count != nullptr) *count = 0;
    Release *release = dadoz::lists::find_release(handle, name);
    if (release == nullptr) return DADOZ_RELEASE_NOT_FOUND;
    // Gives the packages' kName texts, not their section names, in the order of the release's
    // list; a package listed twice appears twice.
    dadoz::lists::caller_array(
        release->packages.size(),
        [&](std::size_t i) { return release->packages[i]->package.get(Package::kName); }, names,
        count);
    return DADOZ_OK;
  });
}

DADOZ_API int32_t DADOZ_CALL ekdxlsp(ekdx_release *handle, const char *name,
                                     const char *const *sections, uint16_t count) {
  return guarded(DADOZ_NOMEM, DADOZ_NOMEM,
                 [&] { return dadoz::lists::set_packages(handle, name, sections, count); });
}

// Same pattern as the release macro, but the key is a package's section and no release is named.
#define DADOZ_PACKAGE_FIELD(get, set, field)                                                      \
  DADOZ_API int32_t DADOZ_CALL get(ekdx_release *handle, const char *section, char **out) {       \
    return guarded(DADOZ_OK, DADOZ_OK, [&] {                                                      \
      return dadoz::lists::package_get(handle, section, out, Package::field);                     \
    });                                                                                           \
  }                                                                                               \
  DADOZ_API int32_t DADOZ_CALL set(ekdx_release *handle, const char *section, const char *text) { \
    return guarded(DADOZ_NOMEM, DADOZ_NOMEM, [&] {                                                \
      return dadoz::lists::package_set(handle, section, text, Package::field);                    \
    });                                                                                           \
  }

DADOZ_PACKAGE_FIELD(ekdxlpgd, ekdxlpsd, kDescription)
DADOZ_PACKAGE_FIELD(ekdxlpgv, ekdxlpsv, kVersion)
DADOZ_PACKAGE_FIELD(ekdxlpgo, ekdxlpso, kOs)
DADOZ_PACKAGE_FIELD(ekdxlpgov, ekdxlpsov, kOsVersion)
DADOZ_PACKAGE_FIELD(ekdxlpgm, ekdxlpsm, kMedium)
DADOZ_PACKAGE_FIELD(ekdxlpgl, ekdxlpsl, kLongName)

DADOZ_API int32_t DADOZ_CALL ekdxls(ekdx_release *handle, int32_t force) {
  // The second fallback differs from the other setters': it reports a failed save instead of
  // DADOZ_NOMEM.
  return guarded(DADOZ_NOMEM, DADOZ_PRODUCT_SAVE_FAILED,
                 [&] { return dadoz::lists::save(handle, force); });
}

// Frees the handle without saving, so changes not yet written are lost and the pointer must not be
// used again.
DADOZ_API int32_t DADOZ_CALL ekdxlr(ekdx_release *handle) {
  if (handle == nullptr) return DADOZ_RELEASE_NULL_HANDLE;
  dadoz::lists::handle_delete(handle);
  return DADOZ_OK;
}

}  // extern "C"
