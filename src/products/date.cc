#include "products/date.h"

#include <cstdio>
#include <ctime>
#include <limits>

#include "runtime/cell.h"

namespace dadoz {
namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Reads 1 to `max_digits` digits at *p, then the character `separator`
// (none when it is '\0'), and moves *p past them.
bool read_field(const char **p, int max_digits, char separator, int *value, int *digits) {
  const char *q = *p;
  int v = 0;
  int n = 0;
  while (n < max_digits && is_digit(*q)) {
    v = v * 10 + (*q - '0');
    ++q;
    ++n;
  }
  if (n == 0) return false;
  if (separator != '\0') {
    if (*q != separator) return false;
    ++q;
  }
  *p = q;
  *value = v;
  if (digits != nullptr) *digits = n;
  return true;
}

void local_time_zone_update() {
#ifdef _WIN32
  _tzset();
#else
  tzset();
#endif
}

// The C library's conversions with 64-bit times on every system: the 32-bit
// Windows C library's time_t ends in 2038, before the dates of 2069.
#ifdef _WIN32
using WideTime = __time64_t;
WideTime make_time(std::tm *fields) {
  return _mktime64(fields);
}
#else
using WideTime = std::time_t;
WideTime make_time(std::tm *fields) {
  return std::mktime(fields);
}
#endif

bool to_local(std::int64_t seconds, std::tm *out) {
#ifdef _WIN32
  const WideTime t = static_cast<WideTime>(seconds);
  return _localtime64_s(out, &t) == 0;
#else
  if (seconds < static_cast<std::int64_t>(std::numeric_limits<std::time_t>::min()) ||
      seconds > static_cast<std::int64_t>(std::numeric_limits<std::time_t>::max())) {
    return false;
  }
  const std::time_t t = static_cast<std::time_t>(seconds);
  return localtime_r(&t, out) != nullptr;
#endif
}

}  // namespace

bool date_parse(const char *text, std::int64_t *seconds) noexcept {
  if (text == nullptr || seconds == nullptr) return false;
  const char *p = text;
  int month = 0, day = 0, year = 0, year_digits = 0, hour = 0, minute = 0, second = 0;
  if (!read_field(&p, 2, '/', &month, nullptr) || !read_field(&p, 2, '/', &day, nullptr) ||
      !read_field(&p, 4, ' ', &year, &year_digits) || !read_field(&p, 2, ':', &hour, nullptr) ||
      !read_field(&p, 2, ':', &minute, nullptr) || !read_field(&p, 2, ' ', &second, nullptr)) {
    return false;
  }
  bool afternoon = false;
  if (*p == 'P' || *p == 'p') {
    afternoon = true;
  } else if (*p != 'A' && *p != 'a') {
    return false;
  }
  ++p;
  if (*p == 'M' || *p == 'm') ++p;
  if (*p != '\0') return false;

  if (year_digits <= 2) {
    year += year < 70 ? 2000 : 1900;
  } else if (year_digits == 3) {
    year += 1900;
  }
  if (hour == 12) {
    hour = afternoon ? 12 : 0;
  } else if (afternoon) {
    hour += 12;
  }

  std::tm fields{};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  fields.tm_isdst = -1;
  fields.tm_wday = -1;  // mktime sets it on success; -1 is also a valid time
  local_time_zone_update();
  const WideTime t = make_time(&fields);
  if (t == static_cast<WideTime>(-1) && fields.tm_wday == -1) return false;
  *seconds = static_cast<std::int64_t>(t);
  return true;
}

Date *date_new(Context *context, std::int64_t seconds) noexcept {
  auto *date = static_cast<Date *>(cell_alloc(context, sizeof(Date), "date"));
  if (date == nullptr) return nullptr;
  date->seconds = seconds;
  return date;
}

Date *date_from_text(Context *context, const char *text) noexcept {
  std::int64_t seconds = 0;
  if (!date_parse(text, &seconds)) return nullptr;
  return date_new(context, seconds);
}

std::uint16_t date_to_text(const Date *date, char buffer[kDateTextSize]) noexcept {
  buffer[0] = '\0';
  if (date == nullptr) return 0;
  local_time_zone_update();
  std::tm fields{};
  if (!to_local(date->seconds, &fields)) return 0;
  const long year = 1900L + fields.tm_year;
  int hour = fields.tm_hour % 12;
  if (hour == 0) hour = 12;
  const char *half = fields.tm_hour < 12 ? "AM" : "PM";
  int length = 0;
  if (year >= 1970 && year <= 2069) {
    length =
        std::snprintf(buffer, kDateTextSize, "%02d/%02d/%02ld %02d:%02d:%02d %s", fields.tm_mon + 1,
                      fields.tm_mday, year % 100, hour, fields.tm_min, fields.tm_sec, half);
  } else if (year >= 1000 && year <= 9999) {
    length =
        std::snprintf(buffer, kDateTextSize, "%02d/%02d/%04ld %02d:%02d:%02d %s", fields.tm_mon + 1,
                      fields.tm_mday, year, hour, fields.tm_min, fields.tm_sec, half);
  }
  if (length <= 0 || length >= kDateTextSize) {
    buffer[0] = '\0';
    return 0;
  }
  return static_cast<std::uint16_t>(length);
}

void date_release(Context *context, Date *date) noexcept {
  cell_release(context, date);
}

}  // namespace dadoz
