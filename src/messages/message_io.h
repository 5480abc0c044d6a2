// The message reader's only door to the file system: open a file for
// reading, ask its size, read bytes at an offset, close. Paths are in the
// library's Windows form ("\RAVIZ\DBS\eknUS.MSB"); the backend makes them
// native.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dadoz {

// Zero-initialise it: a zeroed record is closed.
struct MessageIo {
  // 0 when closed (so a zeroed record is closed); otherwise the backend's
  // descriptor plus one, or its HANDLE.
  std::intptr_t handle;
};

// Opens an existing file for reading only (shared for reading). False when
// it cannot be opened.
bool message_io_open(MessageIo *io, const char *path);

// The file's size in bytes; false when it cannot be had.
bool message_io_size(MessageIo *io, std::uint64_t *size);

// Reads exactly `size` bytes from `offset`; a short read is a failure.
bool message_io_read(MessageIo *io, std::uint64_t offset, void *destination, std::size_t size);

// Closes the file if it is open.
void message_io_close(MessageIo *io);

bool message_io_is_open(const MessageIo *io);

}  // namespace dadoz
