// The file-error codes that the file operations give for system errors.
//
// Every file operation of the platform layer reports one of these (0 for
// success). They are small status codes inside the library; only the
// exported functions turn them into return codes and message numbers.
#pragma once

#include <cstdint>

namespace dadoz {

inline constexpr std::int32_t kFileOk = 0;
inline constexpr std::int32_t kFileEndOfFile = 1;        // end of file reached
inline constexpr std::int32_t kFileNoMemory = 5;         // a buffer could not be allocated
inline constexpr std::int32_t kFileWriteProtected = 21;  // medium is write-protected
inline constexpr std::int32_t kFileInvalidName = 23;     // the name is not a valid file name
inline constexpr std::int32_t kFileAccessDenied = 27;    // permission denied
inline constexpr std::int32_t kFileIoError = 29;         // not found, and every other failure
inline constexpr std::int32_t kFileCorrupt = 50;         // the file or file system is corrupt
inline constexpr std::int32_t kFileTooManyOpen = 52;     // too many open files
inline constexpr std::int32_t kFileSharingViolation = 53;
inline constexpr std::int32_t kFileLockViolation = 54;

}  // namespace dadoz
