/*
 * Counts the calls of each file operation and picks the one that is to fail. should_fail()
 * advances an operation's count and compares it with the call number fail_at() stored, while
 * read_done() counts successful reads down to a hook. The state is global and lasts until changed;
 * reset() leaves the temporary suffix in place.
 */
#include "platform/file_testing.h"

#include <string>

#include "platform/os_file.h"

namespace dadoz::file_testing {
namespace {

constexpr int kOps = static_cast<int>(FileOp::count_);
std::uint64_t g_calls[kOps] = {};
std::uint64_t g_fail_at[kOps] = {};  // absolute call number; 0 = never
int g_error[kOps] = {};
std::string *g_suffix = nullptr;
std::uint64_t g_reads_left = 0;  // reads before the hook runs; 0 = none
void (*g_hook)(void *) = nullptr;
void *g_hook_data = nullptr;

}  // namespace

void fail_at(FileOp op, std::uint64_t k, int error) noexcept {
  int i = static_cast<int>(op);
  // With 5 calls counted, k = 2 stores 7: the sixth call passes, the seventh fails.
  g_fail_at[i] = k == 0 ? 0 : g_calls[i] + k;
  g_error[i] = error != 0 ? error : os_file::default_test_error();
}

void reset() noexcept {
  for (int i = 0; i < kOps; ++i) g_calls[i] = g_fail_at[i] = 0;
  g_reads_left = 0;
  g_hook = nullptr;
}

std::uint64_t count(FileOp op) noexcept {
  return g_calls[static_cast<int>(op)];
}

void set_temp_suffix(const char *suffix) noexcept {
  delete g_suffix;
  g_suffix = nullptr;
  if (suffix != nullptr) g_suffix = new (std::nothrow) std::string(suffix);
}

void after_read(std::uint64_t k, void (*hook)(void *), void *data) noexcept {
  g_reads_left = hook == nullptr ? 0 : k;
  g_hook = hook;
  g_hook_data = data;
}

void read_done() noexcept {
  if (g_reads_left == 0 || --g_reads_left != 0) return;
  void (*hook)(void *) = g_hook;
  // Cleared before the call, so a hook that arms another through after_read() keeps it.
  g_hook = nullptr;
  hook(g_hook_data);
}

const std::string *temp_suffix() noexcept {
  return g_suffix;
}

bool should_fail(FileOp op, int *error) noexcept {
  int i = static_cast<int>(op);
  ++g_calls[i];
  if (g_fail_at[i] == 0 || g_calls[i] != g_fail_at[i]) return false;
  *error = g_error[i];
  return true;
}

}  // namespace dadoz::file_testing
