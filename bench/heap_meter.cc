// Heap counting by replacing the C library's allocation functions in this
// program: each forwards to the C library's own entry point and adds the
// usable size of the block to a running total.
#include "heap_meter.h"

#include <cstddef>
#include <cstdint>

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
#include <malloc.h>

#include <cerrno>

extern "C" {
void *__libc_malloc(std::size_t size);
void *__libc_calloc(std::size_t count, std::size_t size);
void *__libc_realloc(void *block, std::size_t size);
void *__libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void *block);
}

namespace {

// Counting is on only while a figure is being taken, so the timed
// benchmarks run with the plain allocator. Blocks made before counting began
// and freed while it runs make the total go down, so it is signed.
bool g_counting = false;
std::int64_t g_live = 0;
std::int64_t g_peak = 0;

inline void count_in(void *block) {
  if (!g_counting || block == nullptr) return;
  g_live += static_cast<std::int64_t>(malloc_usable_size(block));
  if (g_live > g_peak) g_peak = g_live;
}

inline void count_out(void *block) {
  if (g_counting && block != nullptr)
    g_live -= static_cast<std::int64_t>(malloc_usable_size(block));
}

}  // namespace

extern "C" {

void *malloc(std::size_t size) {
  void *block = __libc_malloc(size);
  count_in(block);
  return block;
}

void *calloc(std::size_t count, std::size_t size) {
  void *block = __libc_calloc(count, size);
  count_in(block);
  return block;
}

void *realloc(void *block, std::size_t size) {
  if (!g_counting) return __libc_realloc(block, size);
  const std::size_t old = block != nullptr ? malloc_usable_size(block) : 0;
  void *grown = __libc_realloc(block, size);
  if (grown != nullptr || size == 0) {
    g_live -= static_cast<std::int64_t>(old);
    count_in(grown);
  }
  return grown;
}

void free(void *block) {
  count_out(block);
  __libc_free(block);
}

void *memalign(std::size_t alignment, std::size_t size) {
  void *block = __libc_memalign(alignment, size);
  count_in(block);
  return block;
}

void *aligned_alloc(std::size_t alignment, std::size_t size) {
  return memalign(alignment, size);
}

int posix_memalign(void **out, std::size_t alignment, std::size_t size) {
  void *block = memalign(alignment, size);
  if (block == nullptr) return ENOMEM;
  *out = block;
  return 0;
}

}  // extern "C"

namespace dadoz::bench {
bool heap_meter_available() {
  return true;
}
void heap_count_begin() {
  g_live = 0;
  g_peak = 0;
  g_counting = true;
}
std::size_t heap_count_end() {
  g_counting = false;
  return g_peak > 0 ? static_cast<std::size_t>(g_peak) : 0;
}
}  // namespace dadoz::bench

#else

namespace dadoz::bench {
bool heap_meter_available() {
  return false;
}
void heap_count_begin() {}
std::size_t heap_count_end() {
  return 0;
}
}  // namespace dadoz::bench

#endif
