// The C boundary: no C++ exception ever leaves an exported function.
#pragma once

#include <cstdint>
#include <new>

namespace dadoz {

// Runs `body` and returns its code; an allocation failure anywhere inside
// becomes `on_nomem`, any other exception `on_other`.
template <class Body>
std::int32_t guarded(std::int32_t on_nomem, std::int32_t on_other, Body &&body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc &) {
    return on_nomem;
  } catch (...) {
    return on_other;
  }
}

// The same for functions that hand out a pointer: null on any exception.
template <class Body>
auto guarded_ptr(Body &&body) noexcept -> decltype(body()) {
  try {
    return body();
  } catch (...) {
    return nullptr;
  }
}

}  // namespace dadoz
