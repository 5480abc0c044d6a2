// The system registry under the local machine.
//
// On Windows these are the registry calls themselves. Elsewhere the registry
// is a registry export file in the usual text form (first line "REGEDIT4" or
// "Windows Registry Editor Version 5.00") named by the environment variable
// DADOZ_REGISTRY; without that variable or that file the registry is empty.
// The file is parsed once and the parse is kept while the file's fingerprint
// (modification time, size and identity) stays the same.
#pragma once

#include <cstdint>

namespace dadoz {

// Results of the registry calls, numbered like the system errors they stand for.
enum RegStatus : std::int32_t {
  reg_ok = 0,
  reg_not_found = 2,           // key or value does not exist
  reg_access_denied = 5,       // the registry (file) may not be read
  reg_write_protected = 19,    //
  reg_sharing_violation = 32,  //
  reg_lock_violation = 33,     //
  reg_more_data = 234,         // the value does not fit the caller's buffer
  reg_failure = 31,            // any other failure (also no memory)
};

// Value types, numbered as the registry numbers them.
enum RegType : std::uint32_t {
  reg_type_none = 0,
  reg_type_sz = 1,
  reg_type_expand_sz = 2,
  reg_type_binary = 3,
  reg_type_dword = 4,
  reg_type_multi_sz = 7,
  reg_type_qword = 11,
};

struct RegKey;

// Opens the key `subkey` (components separated by "\", matched without regard
// to ASCII letter case; the empty text is the local machine itself) for
// reading values. On success *out holds a handle to be closed with
// registry_close; otherwise *out is null.
RegStatus registry_open(const char *subkey, RegKey **out) noexcept;

// Reads the value `name` (null or "" for the key's default value) of an open
// key. `*size` is the buffer's size in bytes on entry. When the value fits,
// it is copied, *size becomes its size and *type (when not null) its type.
// When it does not fit (or `data` is null), *size becomes the size needed and
// the result is reg_more_data (reg_ok for a null `data`), the buffer untouched.
// String values (types 1, 2 and 7) include their terminating zero byte(s).
RegStatus registry_query(RegKey *key, const char *name, std::uint32_t *type, void *data,
                         std::uint32_t *size) noexcept;

// Closes a key opened by registry_open; null does nothing.
void registry_close(RegKey *key) noexcept;

// Forgets the kept parse of the registry file (off Windows; keys still open
// keep theirs until closed). The library does this at its last shut-down
// and after a failed set-up, so that nothing it read stays in memory.
void registry_cache_clear() noexcept;

}  // namespace dadoz
