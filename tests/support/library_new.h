// Include in exactly one file of a test program: the global operator new
// and operator delete of that program then go through the library's
// allocation function, so the switch that makes allocations fail reaches
// C++ allocations too.
#pragma once

#include <cstddef>
#include <new>

#include "runtime/alloc.h"

void *operator new(std::size_t size) {
  void *block = dadoz::mem_alloc(size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}
void *operator new[](std::size_t size) {
  return ::operator new(size);
}
void *operator new(std::size_t size, const std::nothrow_t &) noexcept {
  return dadoz::mem_alloc(size);
}
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept {
  return dadoz::mem_alloc(size);
}
void operator delete(void *block) noexcept {
  dadoz::mem_free(block);
}
void operator delete[](void *block) noexcept {
  dadoz::mem_free(block);
}
void operator delete(void *block, std::size_t) noexcept {
  dadoz::mem_free(block);
}
void operator delete[](void *block, std::size_t) noexcept {
  dadoz::mem_free(block);
}
void operator delete(void *block, const std::nothrow_t &) noexcept {
  dadoz::mem_free(block);
}
void operator delete[](void *block, const std::nothrow_t &) noexcept {
  dadoz::mem_free(block);
}
