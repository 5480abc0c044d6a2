// Test switches for the file layer: make the k-th call of one operation fail
// with a given system error, as a full disk or a failing device would.
#pragma once

#include <cstdint>

namespace dadoz {

enum class FileOp {
  create,  // creating the temporary of an atomic file
  write,   // one system write of a buffered block
  flush,   // syncing a file's contents to the device
  close,   // closing a file written
  rename,  // moving the temporary over the target
  read,    // one system read
  count_   // number of operations
};

namespace file_testing {

// Makes the k-th call of `op` from now fail (1 = the next one) with the
// system error `error` (0 picks EIO, or ERROR_WRITE_FAULT on Windows);
// k = 0 turns that operation's failing off.
void fail_at(FileOp op, std::uint64_t k, int error = 0) noexcept;

// Turns every failing off and clears the counts.
void reset() noexcept;

// Calls of `op` made since the last reset().
std::uint64_t count(FileOp op) noexcept;

// Makes every temporary name end in `suffix` instead of a random one (null
// restores random names), so a test can put something in its way.
void set_temp_suffix(const char *suffix) noexcept;

// Runs `hook(data)` once, right after the k-th successful system read from
// now (1 = the next one), as another program writing to the file just then
// would; a null hook turns it off.
void after_read(std::uint64_t k, void (*hook)(void *), void *data) noexcept;

}  // namespace file_testing
}  // namespace dadoz
