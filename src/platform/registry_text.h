// The text form of a registry export file, parsed into keys and values.
//
// Accepted form:
// - the first line that is not empty is "REGEDIT4" or "Windows Registry
//   Editor Version 5.00"; any other text is no export and gives no keys;
// - the file is UTF-16LE (with its byte-order mark), UTF-8 (a mark is
//   skipped) or single-byte text; UTF-16 characters above 255 become "?";
// - "[HKEY_LOCAL_MACHINE\path]" (or "[HKLM\path]") starts a key and, as an
//   import does, every key above it; "[-...]" removes a key with its
//   sub-keys; keys of other roots are skipped with their values;
// - "name"=value or @=value (the key's default value) with value one of
//   "text" (type 1; escapes \\ and \"; other backslashes kept as written),
//   dword:XXXXXXXX (type 4, up to 8 hex digits), hex:bytes (type 3),
//   hex(N):bytes (type N, N in hex), or "-" (removes the value); bytes are
//   comma-separated hex pairs and may go on over lines that end in "\"; in
//   a version 5 file the bytes of types 1, 2 and 7 are UTF-16LE text and are
//   read back as single-byte text; text (types 1, 2 and 7) that is not
//   empty and does not end in a zero byte gets one, as the single-byte registry call gives it;
//   a value line of any other form is skipped;
// - lines starting with ";" are comments; lines end at LF, CR LF or CR;
// - names of keys and values are matched without regard to ASCII letter
//   case; a value set twice keeps the later setting, as an import does.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace dadoz {

struct RegistryValue {
  std::uint32_t type = 0;
  std::string data;  // the value's bytes (string types with their zero)
};

struct RegistryKeyData {
  std::map<std::string, RegistryValue> values;  // by lower-case name ("" the default)
};

struct RegistryTree {
  // By lower-case path below the local machine, components joined by "\"
  // ("" the local machine itself, always present).
  std::map<std::string, RegistryKeyData> keys;

  static RegistryTree parse(std::string_view text);
  // The lower-case form of a key path: empty components dropped.
  static std::string key_path(std::string_view path);
};

}  // namespace dadoz
