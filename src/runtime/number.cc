/*
 * Turns decimal text into 32-bit number cells and back, and adds such cells. Text goes through
 * number_parse, which allocates nothing; number_from_text then puts the result in a new cell.
 * Suffixed values and sums are worked out in 64 bits and checked against UINT32_MAX before
 * narrowing, so none of them wraps silently.
 */
#include "runtime/number.h"

#include <cstring>

namespace dadoz {

bool number_parse(const char *text, std::uint32_t *value) noexcept {
  if (text == nullptr || value == nullptr) return false;
  const char *p = text;
  while (*p == ' ') ++p;
  // No digits read 0: the empty text is 0, and so is a suffix alone ("K").
  std::uint64_t v = 0;
  // Checking after each digit keeps v within 32 bits before the next multiplication, so no run of
  // digits, however long, can overflow the 64-bit v.
  for (; *p >= '0' && *p <= '9'; ++p) {
    v = v * 10 + static_cast<std::uint64_t>(*p - '0');
    if (v > UINT32_MAX) return false;
  }
  if (*p == 'K' || *p == 'k' || *p == 'M' || *p == 'm') {
    // 4095M gives 4293918720 and passes; 4096M gives exactly 2^32 and is refused.
    v <<= (*p == 'K' || *p == 'k') ? 10 : 20;
    if (v > UINT32_MAX) return false;
    ++p;
  }
  while (*p == ' ') ++p;
  if (*p != '\0') return false;
  *value = static_cast<std::uint32_t>(v);
  return true;
}

Number *number_from_text(Context *context, const char *text) noexcept {
  std::uint32_t value = 0;
  if (context == nullptr || !number_parse(text, &value)) return nullptr;
  return number_new(context, value);
}

std::uint16_t number_to_text(const Number *number, char buffer[kNumberTextSize]) noexcept {
  if (buffer == nullptr) return 0;
  if (number == nullptr) {
    buffer[0] = '\0';
    return 0;
  }
  // Two digits at a time from the last, then copied to the front.
  char digits[kNumberTextSize];
  char *p = digits + sizeof digits;
  std::uint32_t v = number->value;
  // 12345 puts down 45, then 23, and leaves 1 for the single-digit branch, which also writes the
  // lone 0 of zero.
  while (v >= 100) {
    p -= 2;
    std::memcpy(p, &kDigitPairs[2 * (v % 100)], 2);
    v /= 100;
  }
  if (v >= 10) {
    p -= 2;
    std::memcpy(p, &kDigitPairs[2 * v], 2);
  } else {
    *--p = static_cast<char>('0' + v);
  }
  const auto n = static_cast<std::uint16_t>(digits + sizeof digits - p);
  std::memcpy(buffer, p, n);
  buffer[n] = '\0';
  return n;
}

std::uint16_t number_text_length(const Number *number) noexcept {
  if (number == nullptr) return 0;
  // Starts at one because 0 still takes a digit.
  std::uint16_t n = 1;
  for (std::uint32_t v = number->value; v >= 10; v /= 10) ++n;
  return n;
}

Number *number_add(Context *context, const Number *a, const Number *b) noexcept {
  if (context == nullptr || a == nullptr || b == nullptr) return nullptr;
  const std::uint64_t sum = std::uint64_t{a->value} + b->value;
  if (sum > UINT32_MAX) return nullptr;
  return number_new(context, static_cast<std::uint32_t>(sum));
}

bool number_is_zero(Context *context, const Number *number) noexcept {
  return context != nullptr && number != nullptr && number->value == 0;
}

void number_release(Context *context, Number *number) noexcept {
  if (number != nullptr) cell_release(context, number);
}

}  // namespace dadoz
