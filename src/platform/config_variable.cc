#include "platform/config_variable.h"

#include <cstring>

#include "platform/environment.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/system.h"

namespace dadoz {
namespace {

constexpr std::uint32_t kMaxName = 31;
constexpr std::uint32_t kValueBuffer = 256;  // characters or bytes a source may give
constexpr int kMaxPasses = 255;

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A text of at most 256 characters with its length.
struct Text {
  char data[kValueBuffer + 1];
  std::uint32_t length = 0;
};

// Folds a name: white space around it removed, each run inside made one space.
// The result may be longer than a name may be; the caller checks.
void fold_name(const char *from, std::uint32_t length, Text &to) {
  std::uint32_t start = 0;
  while (start < length && is_space(from[start])) ++start;
  std::uint32_t end = length;
  while (end > start && is_space(from[end - 1])) --end;
  to.length = 0;
  bool in_space = false;
  for (std::uint32_t i = start; i < end && to.length < kValueBuffer; ++i) {
    if (is_space(from[i])) {
      if (!in_space) to.data[to.length++] = ' ';
      in_space = true;
    } else {
      to.data[to.length++] = from[i];
      in_space = false;
    }
  }
  to.data[to.length] = '\0';
}

// Folds a value: leading white space removed, a white-space last character
// removed, every other white-space character made a space.
void fold_value(const Text &from, Text &to) {
  std::uint32_t start = 0;
  while (start < from.length && is_space(from.data[start])) ++start;
  std::uint32_t end = from.length;
  if (end > start && is_space(from.data[end - 1])) --end;
  to.length = 0;
  for (std::uint32_t i = start; i < end; ++i)
    to.data[to.length++] = is_space(from.data[i]) ? ' ' : from.data[i];
  to.data[to.length] = '\0';
}

// Records `code`; a failure code (every code but 0) also sets the second
// word to 0 and the third to 9999, also for a variable that is not found.
void set_code(LookupStatus *status, std::int32_t code) {
  if (status == nullptr) return;
  status->code = code;
  if (code != 0) {
    status->second = 0;
    status->third = 9999;
  }
}

std::int32_t fail(LookupStatus *status, std::int32_t code) {
  set_code(status, code);
  return -2;
}

// The environment: a value of 256 characters or more is too long.
bool from_environment(LookupStatus *status, const Text &name, Text &value, bool &too_long) {
  std::uint32_t n = environment_read(name.data, value.data, kValueBuffer);
  too_long = n >= kValueBuffer;
  if (n == 0 || too_long) {
    set_code(status, too_long ? kLookupTooLong : kLookupNotFound);
    return false;
  }
  value.length = n;
  return true;
}

// The user's profile section "Zantor" (Win32s). A value that does not fit 255
// characters is too long rather than cut.
bool from_profile(LookupStatus *status, const Text &name, Text &value) {
  char buffer[kValueBuffer + 1];
  std::uint32_t n = user_profile_string("Zantor", name.data, "", buffer, sizeof buffer);
  if (n >= kValueBuffer) {
    set_code(status, kLookupTooLong);
    return false;
  }
  if (n == 0) {
    set_code(status, kLookupNotFound);
    return false;
  }
  std::memcpy(value.data, buffer, n);
  value.data[n] = '\0';
  value.length = n;
  return true;
}

// The registry: "software\zantor", a name's part before its last "\" naming a
// sub-key and the part after it the value.
bool from_registry(LookupStatus *status, const Text &name, Text &value) {
  const char *n = name.data;
  if (*n == '\\') ++n;
  if (*n == '\0' && name.length > 0 && name.data[0] == '\\') {
    set_code(status, kLookupNotFound);
    return false;
  }
  char key_path[16 + kValueBuffer + 1] = "software\\zantor";
  const char *value_name = n;
  if (const char *last = std::strrchr(n, '\\')) {
    std::size_t used = std::strlen(key_path);
    key_path[used++] = '\\';
    std::memcpy(key_path + used, n, static_cast<std::size_t>(last - n));
    key_path[used + static_cast<std::size_t>(last - n)] = '\0';
    value_name = last + 1;
  }
  RegKey *key = nullptr;
  if (registry_open(key_path, &key) != reg_ok) return false;
  std::uint32_t size = kValueBuffer;
  RegStatus got = registry_query(key, value_name, nullptr, value.data, &size);
  registry_close(key);
  if (got != reg_ok) {
    set_code(status, got == reg_more_data ? kLookupTooLong : kLookupNotFound);
    return false;
  }
  if (size > 0 && value.data[size - 1] == '\0') --size;
  if (size == 0) return false;
  value.length = size;
  value.data[size] = '\0';
  return true;
}

bool lookup(LookupStatus *status, const Text &name, Text &value, int platform) {
  bool too_long = false;
  if (from_environment(status, name, value, too_long)) return true;
  if (platform == 0) return !too_long && from_profile(status, name, value);
  return from_registry(status, name, value);
}

}  // namespace

std::int32_t config_variable_get(LookupStatus *status, const char *name, std::uint16_t name_length,
                                 char *destination, std::uint16_t destination_length,
                                 std::uint32_t options) noexcept {
  set_code(status, 0);
  if (name == nullptr || name_length == 0 || destination == nullptr || destination_length == 0)
    return fail(status, kLookupBadArgument);
  if (name_length > kMaxName) return fail(status, kLookupTooSmall);

  Text working;
  fold_name(name, static_cast<std::uint32_t>(strnlen(name, name_length)), working);
  const int platform = static_cast<int>(platform_identifier());

  Text found, kept;
  const Text *result = nullptr;
  int passes = 0;
  for (bool first = true;; first = false) {
    if (!lookup(status, working, found, platform)) {
      if (first) return -1;
      result = &kept;
      break;
    }
    if ((options & kLookupRepeat) == 0) {
      result = &found;
      break;
    }
    if (++passes > kMaxPasses) return fail(status, kLookupBadArgument);
    kept = found;
    fold_name(kept.data, kept.length, working);
    if (working.length > kMaxName) {
      result = &kept;
      break;
    }
  }

  Text folded;
  fold_value(*result, folded);
  std::uint32_t copy = folded.length < destination_length ? folded.length : destination_length;
  std::memcpy(destination, folded.data, copy);
  if (destination_length < folded.length) return fail(status, kLookupTooSmall);
  set_code(status, 0);
  return static_cast<std::int32_t>(folded.length);
}

}  // namespace dadoz
