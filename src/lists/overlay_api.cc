// The overlay functions (ekdxo...): load an overlay file, list, add and
// remove overlays, read and change their descriptions and products, save and
// release.
#include <cstdint>
#include <new>
#include <string_view>
#include <utility>

#include "dadoz.h"
#include "frame/boundary.h"
#include "frame/message_context.h"
#include "lists/handle_memory.h"
#include "lists/overlay.h"
#include "lists/overlay_file.h"
#include "lists/section_file.h"
#include "lists/section_source.h"

namespace dadoz::lists {
namespace {

Overlay *find_overlay(ekdx_overlay *handle, const char *name) noexcept {
  return name == nullptr ? nullptr : handle->overlays.find(name);
}

ekdx_overlay *load(const char *file_name, char **err) {
  ekdx_overlay *handle = handle_open<ekdx_overlay>(file_name, DADOZ_MSG_OVERLAY_HANDLE, err);
  if (handle == nullptr) return nullptr;
  try {
    const SectionSource source(handle->file_name.c_str());
    // A file that could not be read would give a handle without overlays,
    // and a save of it would write them all away.
    if (!source.file_read()) {
      handle_delete(handle);
      set_error_text(DADOZ_MSG_FILE_STATUS, err);
      return nullptr;
    }
    if (overlay_file_read(source, &handle->overlays)) {
      if (err != nullptr) *err = nullptr;
      return handle;
    }
  } catch (const std::bad_alloc &) {
  }
  handle_delete(handle);
  set_error_text(DADOZ_MSG_NOMEM, err);
  return nullptr;
}

std::int32_t insert(ekdx_overlay *handle, const char *name) {
  if (handle == nullptr) return DADOZ_OVERLAY_NULL_HANDLE;
  // The count of overlays is 16-bit; an overlay that would wrap it is not made.
  if (handle->overlays.size() >= UINT16_MAX) return DADOZ_NOMEM;
  Overlay overlay;
  const std::string_view text = text_view(name);
  overlay.texts = TextPack::make(1, [text](std::size_t) { return text; });
  handle->overlays.append(std::move(overlay));
  handle->modified = true;
  return DADOZ_OK;
}

std::int32_t remove(ekdx_overlay *handle, const char *name) {
  if (handle == nullptr) return DADOZ_OVERLAY_NULL_HANDLE;
  if (name == nullptr || !handle->overlays.remove_first(name, [](Overlay &) {})) {
    return DADOZ_OVERLAY_NOT_FOUND;
  }
  handle->modified = true;
  return DADOZ_OK;
}

std::int32_t set_products(ekdx_overlay *handle, const char *name, const char *const *products,
                          std::uint16_t count) {
  if (handle == nullptr) return DADOZ_OVERLAY_NULL_HANDLE;
  Overlay *overlay = find_overlay(handle, name);
  if (overlay == nullptr) return DADOZ_OVERLAY_NOT_FOUND;
  if (products == nullptr) count = 0;
  // All or nothing: the new pack is made before it replaces the old one.
  overlay->texts = TextPack::make(Overlay::kFirstProduct + count, [&](std::size_t i) {
    return i < Overlay::kFirstProduct ? overlay->texts[i]
                                      : text_view(products[i - Overlay::kFirstProduct]);
  });
  handle->modified = true;
  return DADOZ_OK;
}

std::int32_t save(ekdx_overlay *handle, std::int32_t force) {
  if (handle == nullptr) return DADOZ_OVERLAY_NULL_HANDLE;
  const SectionSave request{handle->file_name.c_str(), &handle->file_time, handle->modified,
                            force != 0};
  const auto refusal = [handle]() -> std::int32_t {
    return overlay_file_writable(handle->overlays) ? DADOZ_OK : DADOZ_UNWRITABLE_VALUE;
  };
  return section_file_save(request, refusal,
                           [handle](Text *out) { overlay_file_write(handle->overlays, out); });
}

}  // namespace
}  // namespace dadoz::lists

using dadoz::guarded;
namespace lists = dadoz::lists;

extern "C" {

DADOZ_API ekdx_overlay *DADOZ_CALL ekdxol(const char *file_name, char **err) {
  return dadoz::guarded_ptr([&] { return lists::load(file_name, err); });
}

DADOZ_API int32_t DADOZ_CALL ekdxogl(ekdx_overlay *handle, char ***names, uint16_t *count) {
  return guarded(DADOZ_OK, DADOZ_OK, [&]() -> int32_t {
    if (handle == nullptr) return DADOZ_OVERLAY_NULL_HANDLE;  // out left as it was
    if (names != nullptr) *names = nullptr;
    if (count != nullptr) *count = 0;
    lists::caller_names(handle->overlays, names, count);
    return DADOZ_OK;
  });
}

DADOZ_API int32_t DADOZ_CALL ekdxoi(ekdx_overlay *handle, const char *name) {
  return guarded(DADOZ_NOMEM, DADOZ_NOMEM, [&] { return lists::insert(handle, name); });
}

DADOZ_API int32_t DADOZ_CALL ekdxod(ekdx_overlay *handle, const char *name) {
  return guarded(DADOZ_NOMEM, DADOZ_NOMEM, [&] { return lists::remove(handle, name); });
}

DADOZ_API int32_t DADOZ_CALL ekdxogd(ekdx_overlay *handle, const char *name, char **out) {
  return guarded(DADOZ_OK, DADOZ_OK, [&]() -> int32_t {
    if (handle == nullptr) return DADOZ_OVERLAY_NULL_HANDLE;  // out left as it was
    if (out != nullptr) *out = nullptr;
    lists::Overlay *overlay = lists::find_overlay(handle, name);
    if (overlay == nullptr) return DADOZ_OVERLAY_NOT_FOUND;
    if (out != nullptr) *out = lists::caller_copy(overlay->description());
    return DADOZ_OK;
  });
}

DADOZ_API int32_t DADOZ_CALL ekdxosd(ekdx_overlay *handle, const char *name, const char *text) {
  return guarded(DADOZ_NOMEM, DADOZ_NOMEM, [&]() -> int32_t {
    if (handle == nullptr) return DADOZ_OVERLAY_NULL_HANDLE;
    lists::Overlay *overlay = lists::find_overlay(handle, name);
    if (overlay == nullptr) return DADOZ_OVERLAY_NOT_FOUND;
    overlay->texts.replace(lists::Overlay::kDescription, lists::text_view(text));
    return DADOZ_OK;
  });
}

DADOZ_API int32_t DADOZ_CALL ekdxogm(ekdx_overlay *handle, const char *name, char ***products,
                                     uint16_t *count) {
  return guarded(DADOZ_OK, DADOZ_OK, [&]() -> int32_t {
    if (handle == nullptr) return DADOZ_OVERLAY_NULL_HANDLE;  // out left as it was
    if (products != nullptr) *products = nullptr;
    if (count != nullptr) *count = 0;
    lists::Overlay *overlay = lists::find_overlay(handle, name);
    if (overlay == nullptr) return DADOZ_OVERLAY_NOT_FOUND;
    lists::caller_array(
        overlay->product_count(), [&](std::size_t i) { return overlay->product(i); }, products,
        count);
    return DADOZ_OK;
  });
}

DADOZ_API int32_t DADOZ_CALL ekdxosm(ekdx_overlay *handle, const char *name,
                                     const char *const *products, uint16_t count, char **err) {
  const int32_t code = guarded(DADOZ_NOMEM, DADOZ_NOMEM,
                               [&] { return lists::set_products(handle, name, products, count); });
  if (err != nullptr) {
    if (code == DADOZ_NOMEM)
      dadoz::set_error_text(DADOZ_MSG_NOMEM, err);
    else
      *err = nullptr;
  }
  return code;
}

DADOZ_API int32_t DADOZ_CALL ekdxos(ekdx_overlay *handle, int32_t force) {
  return guarded(DADOZ_NOMEM, DADOZ_PRODUCT_SAVE_FAILED,
                 [&] { return lists::save(handle, force); });
}

DADOZ_API int32_t DADOZ_CALL ekdxor(ekdx_overlay *handle) {
  if (handle == nullptr) return DADOZ_OVERLAY_NULL_HANDLE;
  lists::handle_delete(handle);
  return DADOZ_OK;
}

}  // extern "C"
