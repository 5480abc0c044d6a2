// Handles of the release-list and overlay families live in blocks from
// mem_alloc, like everything else the families hold. Also the first steps of
// their loads and their lists of names, which are the same.
#pragma once

#include <cstdint>
#include <new>
#include <utility>

#include "dadoz.h"
#include "frame/message_context.h"
#include "lists/lists_memory.h"
#include "platform/files.h"
#include "runtime/alloc.h"

namespace dadoz::lists {

// A new handle, or null when memory runs out.
template <class Handle>
Handle *handle_new() noexcept {
  void *block = mem_alloc(sizeof(Handle));
  if (block == nullptr) return nullptr;
  return new (block) Handle();  // the handles' members allocate nothing when empty
}

// Releases the handle with everything it holds. Null does nothing.
template <class Handle>
void handle_delete(Handle *handle) noexcept {
  if (handle == nullptr) return;
  handle->~Handle();
  mem_free(handle);
}

// The first steps of a load: a new handle holding a copy of `file_name`
// and the file's fingerprint. Null when one of them fails, with the error
// text set: `handle_message` when there is no memory for the handle; 2641
// when there is none for the name or for the fingerprint; 2640 when the
// file's status cannot be read.
template <class Handle>
Handle *handle_open(const char *file_name, std::int32_t handle_message, char **err) {
  Handle *handle = handle_new<Handle>();
  if (handle == nullptr) {
    set_error_text(handle_message, err);
    return nullptr;
  }
  try {
    handle->file_name.assign(text_view(file_name));
  } catch (const std::bad_alloc &) {
    handle_delete(handle);
    set_error_text(DADOZ_MSG_NOMEM, err);
    return nullptr;
  }
  const std::int32_t status =
      file_name == nullptr ? kFileIoError : file_fingerprint(file_name, &handle->file_time);
  if (status != 0) {
    // Memory that runs out while a recent file is hashed is no reason to
    // call its status unread.
    handle_delete(handle);
    set_error_text(status == kFileNoMemory ? DADOZ_MSG_NOMEM : DADOZ_MSG_FILE_STATUS, err);
    return nullptr;
  }
  return handle;
}

// Hands the caller copies of the names of the list's items, in order; on
// failure the array is null and the count 0.
template <class List>
void caller_names(const List &list, char ***names, std::uint16_t *count) {
  if (names != nullptr) *names = nullptr;
  if (count != nullptr) *count = 0;
  // caller_array asks for the texts once each, in order: the list is walked
  // along with it.
  auto item = list.begin();
  caller_array(
      list.size(),
      [&item](std::size_t) {
        const std::string_view name = item->name();
        ++item;
        return name;
      },
      names, count);
}

}  // namespace dadoz::lists
