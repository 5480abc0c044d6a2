/*
 * Turns values into padded column text and sends it to a file or to the standard output. The
 * padded writers first ask room() for the whole column and fill it in one go; when that gives null
 * they fall back to put(), piece by piece. put() keeps the first failure in the output's `status`,
 * and room() refuses once it is set, so later writes end in put() and return the same code.
 */
#include "syntax/writer.h"

#include <cstdio>
#include <cstring>

#include "platform/atomic_file.h"
#include "platform/file_errors.h"
#include "runtime/number.h"
#include "runtime/string_value.h"
#include "syntax/output_file_state.h"

namespace dadoz {

namespace {

// Returned before the output is touched, so `status` stays as it was and the output can still be
// written.
constexpr std::int32_t kNoContext = 5;

// Writes `size` characters; the first failure is kept and given again by
// every later write.
std::int32_t put(OutputFile *output, const char *data, std::size_t size) {
  if (output == nullptr) return kFileIoError;
  // Tested before the empty size, so that even an empty write reports an earlier failure.
  if (output->status != 0) return output->status;
  if (size == 0) return 0;
  // An output without a file goes to stdout, where a short count from fwrite is a failure.
  bool ok = output->file != nullptr ? output->file->write(data, size) == 0
                                    : std::fwrite(data, 1, size, stdout) == size;
  if (!ok) output->status = kFileIoError;
  return output->status;
}

// Room for `size` bytes straight in the output's buffer, filled by the
// caller; null when the output is written piece by piece with put() (the
// standard output, a kept failure, a full buffer, Windows).
char *room(OutputFile *output, std::size_t size) {
  if (output == nullptr || output->status != 0 || output->file == nullptr) return nullptr;
  return output->file->reserve(size);
}

// Null counts as empty; put() returns on size 0 before it would use the pointer.
std::size_t length(const char *text) {
  return text == nullptr ? 0 : std::strlen(text);
}

// The text, then spaces up to `width` (left-aligned).
std::int32_t put_left(OutputFile *output, const char *text, std::size_t size, std::uint16_t width) {
  const std::size_t pad = size < width ? width - size : 0;
  // "ab" in width 5 reserves 5 bytes: 2 copied, 3 blank. A text wider than the column has pad 0
  // and is reserved whole.
  if (char *at = room(output, size + pad)) {
    // The text may be null when its size is 0, and memcpy must not be given a null pointer even
    // for no bytes.
    if (size != 0) std::memcpy(at, text, size);
    std::memset(at + size, ' ', pad);
    return 0;
  }
  std::int32_t rc = put(output, text, size);
  // Past this line `size` is below `width`, so the subtraction cannot wrap and its result fits 16
  // bits.
  if (rc != 0 || size >= width) return rc;
  return write_blanks(output, static_cast<std::uint16_t>(width - size));
}

// The string (or atom, or number) a value holds; null for an absent value.
template <class T>
T *payload(Value value) {
  // Nothing here checks the cell's type; the caller must name the T that the value really holds.
  Value v = unbox(value);
  return is_special(v) ? nullptr : static_cast<T *>(v);
}

// A quoted text of 65535 characters is 65537 wide, which a plain cast would turn into 1; here it
// becomes 65535.
std::uint16_t clamp16(std::size_t n) {
  return n > 0xFFFF ? 0xFFFF : static_cast<std::uint16_t>(n);
}

}  // namespace

std::int32_t write_char(OutputFile *output, char c) {
  if (char *at = room(output, 1)) {
    *at = c;
    return 0;
  }
  return put(output, &c, 1);
}

std::int32_t write_newline(OutputFile *output) {
  return write_char(output, '\n');
}

std::int32_t write_space(OutputFile *output) {
  return write_char(output, ' ');
}

std::int32_t write_text(OutputFile *output, const char *text) {
  return put(output, text, length(text));
}

std::int32_t write_text_padded(OutputFile *output, const char *text, std::uint16_t width) {
  return put_left(output, text, length(text), width);
}

std::int32_t write_blanks(OutputFile *output, std::uint16_t count) {
  static constexpr char kSpaces[64] = {
      ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
      ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
      ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
      ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  // Needed for a count of 0 too: the loop would be skipped and the last line would read `status`
  // through null.
  if (output == nullptr) return kFileIoError;
  if (char *at = room(output, count)) {
    std::memset(at, ' ', count);
    return 0;
  }
  std::size_t left = count;
  while (left > 0) {
    // Without room in the buffer, 150 blanks go out as 64, 64 and 22.
    std::size_t n = left < sizeof kSpaces ? left : sizeof kSpaces;
    std::int32_t rc = put(output, kSpaces, n);
    if (rc != 0) return rc;
    left -= n;
  }
  // With a count of 0 the loop makes no put() call, so an earlier failure is reported from here.
  return output->status;
}

std::int32_t write_atom(Context *context, OutputFile *output, Value atom, std::uint16_t width) {
  if (context == nullptr) return kNoContext;
  const char *text = string_text(context, payload<String>(atom));
  return put_left(output, text, length(text), width);
}

std::int32_t write_boolean(Context *context, OutputFile *output, Value boolean,
                           std::uint16_t width) {
  if (context == nullptr) return kNoContext;
  // The payload of a false box is 0, which unboxes to a null pointer; anything else prints as
  // true.
  bool value = unbox(boolean) != nullptr;
  return put_left(output, value ? "true" : "false", value ? 4 : 5, width);
}

std::int32_t write_number(Context *context, OutputFile *output, Value number, std::uint16_t width) {
  if (context == nullptr) return kNoContext;
  char digits[kNumberTextSize];
  std::uint16_t count = number_to_text(payload<Number>(number), digits);
  // Right-aligned: spaces first.
  const std::size_t pad = count < width ? width - count : 0;
  // The reserved size is the larger of width and digit count: 42 in width 5 takes 5 bytes, 3
  // blanks and then the digits.
  if (char *at = room(output, pad + count)) {
    std::memset(at, ' ', pad);
    std::memcpy(at + pad, digits, count);
    return 0;
  }
  if (count < width) {
    std::int32_t rc = write_blanks(output, static_cast<std::uint16_t>(width - count));
    if (rc != 0) return rc;
  }
  return put(output, digits, count);
}

std::int32_t write_string(Context *context, OutputFile *output, Value string, std::uint16_t width,
                          bool quoted) {
  if (context == nullptr) return kNoContext;
  auto *s = payload<String>(string);
  // An absent string gets no quotes even when `quoted` is set, which keeps it apart from an empty
  // one, written as two quotes.
  if (s == nullptr) return write_blanks(output, width);
  const char *text = string_text(context, s);
  const std::size_t size = length(text);
  if (!quoted) return put_left(output, text, size, width);
  // The quotes count towards the column: abc in width 8 prints 5 characters and 3 blanks. The text
  // itself is not escaped; string_reads_back() tells whether it survives being read again.
  const std::size_t printed = size + 2;
  if (char *at = room(output, printed < width ? width : printed)) {
    at[0] = '"';
    if (size != 0) std::memcpy(at + 1, text, size);
    at[size + 1] = '"';
    if (printed < width) std::memset(at + printed, ' ', width - printed);
    return 0;
  }
  std::int32_t rc = write_char(output, '"');
  if (rc != 0) return rc;
  rc = put(output, text, size);
  if (rc != 0) return rc;
  rc = write_char(output, '"');
  if (rc != 0) return rc;
  if (printed >= width) return 0;
  return write_blanks(output, static_cast<std::uint16_t>(width - printed));
}

std::uint16_t width_of_number(Context *, Value number) {
  return number_text_length(payload<Number>(number));
}

// Gives 0 for an absent string even when quoted, in step with write_string(), which then writes no
// quotes.
std::uint16_t width_of_string(Context *context, Value string, bool quoted) {
  auto *s = payload<String>(string);
  if (s == nullptr) return 0;
  return clamp16(static_cast<std::size_t>(string_length(context, s)) + (quoted ? 2 : 0));
}

std::uint16_t width_of_atom(Context *context, Value atom) {
  auto *s = payload<String>(atom);
  if (s == nullptr) return 0;
  return string_length(context, s);
}

// These lengths must stay equal to those in write_boolean(), or columns sized from them no longer
// line up.
std::uint16_t width_of_boolean(Context *, Value boolean) {
  return unbox(boolean) != nullptr ? 4 : 5;
}

}  // namespace dadoz
