// Handles of the release-list and overlay families live in blocks from
// mem_alloc, like everything else the families hold.
#pragma once

#include <new>
#include <utility>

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

}  // namespace dadoz::lists
