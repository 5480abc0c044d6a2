#include "runtime/alloc.h"

#include <cstdlib>

namespace dadoz {
namespace {

std::uint64_t g_calls = 0;
std::uint64_t g_fail_at = 0;  // absolute call number that fails; 0 = never
bool g_sticky = false;
bool g_failed = false;

// Counts the call and says whether it is to fail.
bool next_call_fails() noexcept {
  ++g_calls;
  if (g_fail_at == 0) return false;
  if (g_calls == g_fail_at || (g_sticky && g_calls > g_fail_at)) {
    g_failed = true;
    return true;
  }
  return false;
}

}  // namespace

void *mem_alloc(std::size_t size) noexcept {
  if (next_call_fails()) return nullptr;
  return std::malloc(size == 0 ? 1 : size);
}

void *mem_calloc(std::size_t size) noexcept {
  if (next_call_fails()) return nullptr;
  return std::calloc(1, size == 0 ? 1 : size);
}

void *mem_realloc(void *block, std::size_t size) noexcept {
  if (next_call_fails()) return nullptr;
  return std::realloc(block, size == 0 ? 1 : size);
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
