// The small set of system calls each backend (posix/, win32/) provides to
// the common file code. Paths here are native (see native_path.h). Handles
// are file descriptors or HANDLEs carried in an intptr_t; -1 is none.
// Failures give a file-error code and, through *error, the system's own
// error number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/file_testing.h"
#include "platform/files.h"

namespace dadoz::os_file {

inline constexpr std::intptr_t kNoHandle = -1;

// The system error of the last failed call mapped to a file-error code;
// `missing_code` is given for "file not found" and "path not found".
std::int32_t map_error(int error, std::int32_t missing_code) noexcept;

// Opens for reading. 0 or a file-error code (29 for a missing file).
std::int32_t open_read(const std::string &native, std::intptr_t *handle) noexcept;
// Reads up to `capacity` bytes; 0 with *got (0 at the end of the file) or 29.
std::int32_t read(std::intptr_t handle, void *buffer, std::size_t capacity, std::size_t *got,
                  int *error) noexcept;
void close_read(std::intptr_t handle) noexcept;
// The process's standard input (not to be closed).
std::intptr_t standard_input() noexcept;

// The fingerprint fields (all but the hash) of an open file or of a path.
std::int32_t stat_handle(std::intptr_t handle, FileFingerprint *out) noexcept;
std::int32_t stat_path(const std::string &native, FileFingerprint *out) noexcept;
// The current time, seconds since 1970.
std::int64_t now_seconds() noexcept;

// Atomic replacement steps.
// The file a save replaces: a link is followed to the file it names, so the
// save goes where writing through the link would have gone.
std::string resolve_target(const std::string &target);
// Refuses a target that exists and may not be written (27), or whose
// directory may not be written.
std::int32_t check_target(const std::string &target, int *error) noexcept;
// The longest name (bytes) a file beside `target` may have and still be
// reached by the file calls a save makes: 255, the longest name the file
// systems take; on Windows less when the directory's path is long, as the
// whole path must stay within MAX_PATH - 1 characters.
std::size_t name_room(const std::string &target) noexcept;
// Creates `temp`, the temporary of `target`, exclusively, never through a
// link. Where the system has owners and modes, the temporary of an existing
// target is nobody else's to read before anything is written to it.
std::int32_t create_temp(const std::string &target, const std::string &temp, std::intptr_t *handle,
                         int *error) noexcept;
std::int32_t write_all(std::intptr_t handle, const char *data, std::size_t size,
                       int *error) noexcept;
std::int32_t sync(std::intptr_t handle, int *error) noexcept;
// Gives the temporary the target's owner, group and permission bits (where
// the saver may) / attributes when the target exists.
std::int32_t copy_mode(const std::string &target, const std::string &temp, std::intptr_t handle,
                       int *error) noexcept;
std::int32_t close_written(std::intptr_t handle, int *error) noexcept;
std::int32_t replace(const std::string &temp, const std::string &target, int *error) noexcept;
// Syncs the directory holding `target` (nothing to do on Windows).
void sync_directory(const std::string &target) noexcept;
void remove(const std::string &native) noexcept;

// The system error a test switch uses when none is given.
int default_test_error() noexcept;
// The native separator.
inline constexpr char kSeparator =
#ifdef DADOZ_WIN32
    '\\';
#else
    '/';
#endif

}  // namespace dadoz::os_file

namespace dadoz::file_testing {
// True when a test has made this call of `op` fail; *error then holds the
// system error to report.
bool should_fail(FileOp op, int *error) noexcept;
}  // namespace dadoz::file_testing

namespace dadoz::file_testing {
// The suffix set by set_temp_suffix(), or null.
const std::string *temp_suffix() noexcept;
// Called after every successful system read: runs the after_read() hook
// when its read has come.
void read_done() noexcept;
}  // namespace dadoz::file_testing
