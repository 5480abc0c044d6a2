#include "syntax/expand.h"

#include <cstring>

#include "runtime/cell.h"
#include "runtime/namespace.h"
#include "runtime/number.h"
#include "runtime/string_value.h"
#include "runtime/text.h"
#include "runtime/value_ops.h"

namespace dadoz {

namespace {

constexpr std::int32_t kNoMemory = 5;

// The output: at most `capacity` characters before the terminating zero.
struct Output {
  char *out;
  std::size_t capacity;
  std::size_t *length;  // given the output's length at the end, when not null
  std::size_t n = 0;

  bool put(char c) {
    if (n >= capacity) return false;
    out[n++] = c;
    return true;
  }
  bool put(const char *text, std::size_t length) {
    if (length > capacity - n) return false;
    std::memcpy(out + n, text, length);
    n += length;
    return true;
  }
  bool put(const char *text) { return put(text, std::strlen(text)); }
  std::int32_t end(std::int32_t code) {
    out[n] = '\0';
    if (length != nullptr) *length = n;
    return code;
  }
};

// Appends the replacement of a reference to `name` (held at out + n, not yet
// counted) bound to `value`. False when it does not fit.
bool put_replacement(Context *context, Output &o, std::size_t name_length, Value value) {
  ValueType type = type_of(value);
  Value payload = unbox(value);
  switch (type) {
    case ValueType::Void: {
      // The reference as written: "%", the name, "%". The name already lies
      // in place; it moves one character up behind the first "%".
      if (name_length + 2 > o.capacity - o.n) return false;
      std::memmove(o.out + o.n + 1, o.out + o.n, name_length);
      o.out[o.n] = '%';
      o.out[o.n + 1 + name_length] = '%';
      o.n += name_length + 2;
      return true;
    }
    case ValueType::String: {
      const char *text = string_text(context, static_cast<String *>(payload));
      return o.put(text == nullptr ? "%SGVD%" : text);
    }
    case ValueType::Number:
    case ValueType::VolumeMap: {
      // A volume map's first field is its total, printed as a number.
      if (payload == nullptr || is_special(payload)) return o.put("%NMVD%");
      char digits[kNumberTextSize];
      std::uint16_t count = number_to_text(static_cast<Number *>(payload), digits);
      return o.put(digits, count);
    }
    case ValueType::Boolean:
      return o.put(payload != nullptr ? "true" : "false");
    case ValueType::Atom: {
      const char *text =
          is_special(payload) ? nullptr : string_text(context, static_cast<String *>(payload));
      if (text == nullptr) return o.put("%AMVD%");
      return o.put('\'') && o.put(text);
    }
    case ValueType::Group:
    case ValueType::Product:
    case ValueType::Registry: {
      const char *name = value_name(context, value);
      return o.put(name != nullptr ? name : value_type_name(type));
    }
    default:
      return o.put(value_type_name(type));
  }
}

}  // namespace

std::int32_t expand_references(Context *context, Namespace *names, const char *text, char *out,
                               std::uint16_t limit) {
  return expand_references(context, names, text, out, limit, nullptr);
}

std::int32_t expand_references(Context *context, Namespace *names, const char *text, char *out,
                               std::uint16_t limit, std::size_t *length) {
  Output o{out, static_cast<std::size_t>(limit) + 1, length};
  if (text == nullptr) return o.end(0);
  std::size_t i = 0;
  for (;;) {
    char c = text[i];
    if (c == '\0') return o.end(0);
    if (c != '%') {
      // The run of plain characters up to the next "%" or the end, or as
      // much of it as fits.
      const char *const run = text + i;
      const char *const stop = std::strchr(run, '%');
      const std::size_t length =
          stop == nullptr ? std::strlen(run) : static_cast<std::size_t>(stop - run);
      const std::size_t fit = length < o.capacity - o.n ? length : o.capacity - o.n;
      std::memcpy(o.out + o.n, run, fit);
      o.n += fit;
      if (fit < length) return o.end(kExpandTooLong);
      i += length;
      continue;
    }
    if (text[i + 1] == '\0') return o.end(kExpandTrailingPercent);
    if (text[i + 1] == '%') {
      if (!o.put('%')) return o.end(kExpandTooLong);
      i += 2;
      continue;
    }
    // A name up to the closing "%". Without one, the reference is to the
    // empty name and the expansion ends after it.
    const char *name = text + i + 1;
    const char *close = std::strchr(name, '%');
    // The name is collected in the output, where it must fit too, even one
    // that runs to the end of the text and then counts as the empty name.
    const std::size_t collected =
        close == nullptr ? std::strlen(name) : static_cast<std::size_t>(close - name);
    if (collected > o.capacity - o.n) return o.end(kExpandTooLong);
    const std::size_t name_length = close == nullptr ? 0 : collected;
    std::memcpy(o.out + o.n, name, name_length);
    o.out[o.n + name_length] = '\0';
    Value value = nullptr;
    if (names != nullptr) {
      if (context == nullptr || names->closed) return o.end(kNoMemory);
      // A name met before is found without making a string for it.
      const char *name_text = o.out + o.n;
      String *atom = namespace_intern_text(context, names, name_text, name_length,
                                           text_fold_hash(name_text, name_length));
      if (atom == nullptr) return o.end(kNoMemory);
      value = namespace_lookup(context, names, atom);
    } else if (context == nullptr) {
      return o.end(kNoMemory);
    }
    if (!put_replacement(context, o, name_length, value)) return o.end(kExpandTooLong);
    if (close == nullptr) return o.end(0);
    i += name_length + 2;
  }
}

}  // namespace dadoz
