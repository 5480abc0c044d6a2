// Numbers: unsigned 32-bit values in cells (tag "number").
#pragma once

#include <cstdint>

#include "runtime/cell.h"

namespace dadoz {

struct Number {
  std::uint32_t value;
};

// Room for the decimal text of any number: 10 digits and the zero.
inline constexpr int kNumberTextSize = 11;

// A new number cell holding `value`, with the value type Number in its
// header; null when memory runs out.
inline Number *number_new(Context *context, std::uint32_t value) noexcept;

// Reads a number text: leading spaces, decimal digits (none read as 0),
// optionally "K"/"k" (times 1024) or "M"/"m" (times 2^20) right after the
// digits, then only spaces to the end. So the empty text (or spaces only) is
// 0, and so is "K". False for anything else or for a value that does not fit
// in 32 bits at any step; *value is untouched then.
bool number_parse(const char *text, std::uint32_t *value) noexcept;

// A new number from the text as number_parse reads it; null when the text is
// not a number (or is null) or memory runs out.
Number *number_from_text(Context *context, const char *text) noexcept;

// Writes the unsigned decimal digits and a zero into `buffer` (11 chars) and
// gives the digit count (1 to 10); for no number, writes "" and gives 0.
std::uint16_t number_to_text(const Number *number, char buffer[kNumberTextSize]) noexcept;

// The digit count number_to_text() gives, without writing the digits.
std::uint16_t number_text_length(const Number *number) noexcept;

// "00" to "99": the two digits of n at kDigitPairs + 2 * n.
inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// A new number holding the sum; null when the sum exceeds 32 bits, when
// either number is missing or when memory runs out.
Number *number_add(Context *context, const Number *a, const Number *b) noexcept;

// True for a present number holding 0.
bool number_is_zero(Context *context, const Number *number) noexcept;

// Releases the cell. Null does nothing.
void number_release(Context *context, Number *number) noexcept;

inline Number *number_new(Context *context, std::uint32_t value) noexcept {
  auto *number = static_cast<Number *>(cell_alloc(context, sizeof(Number), "number"));
  if (number == nullptr) return nullptr;
  number->value = value;
  cell_header(number) = static_cast<std::uint32_t>(ValueType::Number);
  return number;
}

}  // namespace dadoz
