#include "runtime/alloc.h"

#include <cstdlib>

namespace dadoz {
namespace {

std::uint64_t g_calls = 0;
std::uint64_t g_fail_at = 0;  // absolute call number that fails; 0 = never
bool g_sticky = false;
bool g_failed = false;
std::uint64_t g_refused = 0;

// Counts the call and says whether it is to fail.
bool next_call_fails() noexcept {
  ++g_calls;
  if (g_fail_at == 0) return false;
  if (g_calls == g_fail_at || (g_sticky && g_calls > g_fail_at)) {
    g_failed = true;
    ++g_refused;
    return true;
  }
  return false;
}

// Counts a refusal of the C library's allocator.
void *counted(void *block) noexcept {
  if (block == nullptr) ++g_refused;
  return block;
}

}  // namespace

void *mem_alloc(std::size_t size) noexcept {
  if (next_call_fails()) return nullptr;
  return counted(std::malloc(size == 0 ? 1 : size));
}

void *mem_calloc(std::size_t size) noexcept {
  if (next_call_fails()) return nullptr;
  return counted(std::calloc(1, size == 0 ? 1 : size));
}

void *mem_realloc(void *block, std::size_t size) noexcept {
  if (next_call_fails()) return nullptr;
  return counted(std::realloc(block, size == 0 ? 1 : size));
}

bool mem_reuse_allowed() noexcept {
  return !next_call_fails();
}

std::uint64_t mem_failures() noexcept {
  return g_refused;
}

void mem_free(void *block) noexcept {
  std::free(block);
}

namespace alloc_testing {

void fail_at(std::uint64_t n, bool sticky) noexcept {
  g_fail_at = n == 0 ? 0 : g_calls + n;
  g_sticky = sticky;
  g_failed = false;
}

std::uint64_t count() noexcept {
  return g_calls;
}
void reset_count() noexcept {
  if (g_fail_at != 0) g_fail_at -= g_calls;
  g_calls = 0;
}
bool failed() noexcept {
  return g_failed;
}

}  // namespace alloc_testing
}  // namespace dadoz
