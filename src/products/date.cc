#include "products/date.h"

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>

#if defined(_WIN32) && !defined(_WIN64)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

#include "runtime/cell.h"
#include "runtime/number.h"
#include "runtime/word_bytes.h"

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

// The C library's conversions read the time zone from TZ (or, without it,
// from the system's zone settings). Its mktime checks the system's zone file
// on every call (a file-system call each time), which a registry of
// thousands of dates would pay per entry. So the zone is taken up with
// tzset() once, and again only when the text of TZ has changed or
// date_zone_refresh() was called (at each registry load and save); the
// conversions below then use the zone taken up. The library has no threads.
struct ZoneState {
  bool known = false;  // the zone has been taken up since the last refresh
  bool tz_set = false;
  bool tz_fits = false;  // TZ's text fits `tz` (otherwise never compared equal)
  char tz[128] = {};
};
ZoneState zone_state;

// Local times of whole hours converted before: the moment of hour:00:00
// of (year, month, day, hour) as the fields were read. An hour is kept only
// when its 3 600 seconds all have one offset from UTC and start at
// hour:00:00 local time, so any minute and second of it is the hour's moment
// plus their seconds. Cleared whenever the zone is taken up again.
struct HourEntry {
  std::int64_t start;
  int year, month, day, hour;
  bool used;
};
constexpr unsigned kHourSlots = 256;
HourEntry hour_cache[kHourSlots];

// The other way, for writing dates: the local fields of whole UTC hours
// converted before, by the hour's number (its first second divided by
// 3 600). An hour is kept only when its 3 600 seconds all have one offset
// from UTC and it starts at minute 0, second 0 local time, so any second of
// it is the first one's date and hour with its own minute and second. Zones
// whose offsets are not whole hours, and hours with a change of offset or a
// leap second, are converted second by second. Cleared with hour_cache.
struct LocalHourEntry {
  std::int64_t number;
  std::tm fields;  // of the hour's first second
  bool used;
};
LocalHourEntry local_hour_cache[kHourSlots];

void hour_cache_clear() {
  for (HourEntry &entry : hour_cache) entry.used = false;
  for (LocalHourEntry &entry : local_hour_cache) entry.used = false;
}

// Holds in force (DateZoneHold).
unsigned zone_holds = 0;

void local_time_zone_update() {
  ZoneState &z = zone_state;
  if (zone_holds != 0 && z.known) return;
  const char *tz = std::getenv("TZ");
  if (z.known) {
    if (tz == nullptr ? !z.tz_set : (z.tz_set && z.tz_fits && std::strcmp(tz, z.tz) == 0)) return;
  }
#ifdef _WIN32
  _tzset();
#else
  tzset();
#endif
  z.known = true;
  z.tz_set = tz != nullptr;
  z.tz_fits = tz != nullptr && std::strlen(tz) < sizeof z.tz;
  if (z.tz_fits) std::memcpy(z.tz, tz, std::strlen(tz) + 1);
  hour_cache_clear();
}

// The C library's conversions with 64-bit times on every system: the 32-bit
// Windows C library's time_t ends in 2038, before the dates of 2069.
#ifdef _WIN32
using WideTime = __time64_t;

#ifndef _WIN64
// Days from 1970-01-01 to the civil date (Gregorian, month 1 to 12, day 1
// to 31).
std::int64_t days_from_civil(std::int64_t year, int month, int day) {
  const std::int64_t y = month <= 2 ? year - 1 : year;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
}

// The C runtime of the oldest 32-bit systems converts only 32-bit times,
// which end in January 2038; the 64-bit conversions came later. Both are
// looked up when first needed, so that the library loads on either, and the
// 64-bit ones are used where the runtime has them.
using NarrowTime = long;  // the runtime's 32-bit time_t
struct TimeCalls {
  bool looked = false;
  bool narrow_only = false;  // set by the test switch
  WideTime(__cdecl *make_wide)(std::tm *) = nullptr;
  std::tm *(__cdecl *local_wide)(const WideTime *) = nullptr;
  NarrowTime(__cdecl *make_narrow)(std::tm *) = nullptr;
  std::tm *(__cdecl *local_narrow)(const NarrowTime *) = nullptr;
};
TimeCalls time_calls;

template <class Function>
void look_up(HMODULE runtime, const char *name, Function *function) {
  *function =
      runtime == nullptr
          ? nullptr
          : reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(runtime, name)));
}

const TimeCalls &calls() {
  TimeCalls &c = time_calls;
  if (!c.looked) {
    const HMODULE runtime = GetModuleHandleA("msvcrt.dll");
    look_up(runtime, "_mktime64", &c.make_wide);
    look_up(runtime, "_localtime64", &c.local_wide);
    look_up(runtime, "mktime", &c.make_narrow);
    look_up(runtime, "localtime", &c.local_narrow);
    c.looked = true;
  }
  return c;
}

bool have_wide_calls() {
  const TimeCalls &c = calls();
  return !c.narrow_only && c.make_wide != nullptr && c.local_wide != nullptr;
}

std::int64_t days_to_year(std::int64_t year) {
  return days_from_civil(year, 1, 1);
}

// The civil date of a day counted from 1970-01-01.
void civil_from_days(std::int64_t days, std::int64_t *year, int *month, int *day) {
  const std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  *day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *year = yoe + era * 400 + (*month <= 2 ? 1 : 0);
}

// The 32-bit conversions take a year after 2037 as a year of the same kind
// (leap or not, starting on the same weekday) from 2010 to 2037: its
// calendar is the same, and so are the offset rules, which the runtime
// applies the same way to every year from 2007 on. Between 1901 and 2099
// the kinds repeat every 28 years, so each is found there. The result is
// then moved by the days between the two years.
std::int64_t narrow_year(std::int64_t year) {
  if (year <= 2037) return year;
  const auto leap = [](std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; };
  const auto weekday = [](std::int64_t y) { return (days_to_year(y) % 7 + 7) % 7; };
  for (std::int64_t candidate = 2010; candidate <= 2037; ++candidate) {
    if (leap(candidate) == leap(year) && weekday(candidate) == weekday(year)) return candidate;
  }
  return year;  // not reached: every kind of year is found
}

WideTime make_runtime(std::tm *fields) {
  if (have_wide_calls()) return calls().make_wide(fields);
  const TimeCalls &c = calls();
  if (c.make_narrow == nullptr) return -1;
  // The date the fields name (a day or month past its end runs into the
  // next), so that the year it falls in is the one taken as another.
  std::int64_t year = std::int64_t{fields->tm_year} + 1900 + fields->tm_mon / 12;
  int month = fields->tm_mon % 12;
  if (month < 0) {
    month += 12;
    --year;
  }
  const std::int64_t days = days_from_civil(year, month + 1, 1) + fields->tm_mday - 1;
  int day = 0;
  civil_from_days(days, &year, &month, &day);
  const std::int64_t used = narrow_year(year);
  std::tm narrow = *fields;
  narrow.tm_year = static_cast<int>(used - 1900);
  narrow.tm_mon = month - 1;
  narrow.tm_mday = day;
  const NarrowTime t = c.make_narrow(&narrow);
  if (t == -1) return -1;
  narrow.tm_year += static_cast<int>(year - used);
  *fields = narrow;
  return static_cast<WideTime>(t) + (days_to_year(year) - days_to_year(used)) * 86400;
}

bool local_runtime(WideTime t, std::tm *out) {
  if (have_wide_calls()) {
    const std::tm *fields = calls().local_wide(&t);
    if (fields == nullptr) return false;
    *out = *fields;
    return true;
  }
  const TimeCalls &c = calls();
  if (c.local_narrow == nullptr || t < 0) return false;
  // The UTC year of the time decides the year it is converted as.
  std::int64_t year = 0;
  int month = 0;
  int day = 0;
  civil_from_days(t / 86400, &year, &month, &day);
  const std::int64_t used = narrow_year(year);
  const auto narrow =
      static_cast<NarrowTime>(t - (days_to_year(year) - days_to_year(used)) * 86400);
  const std::tm *fields = c.local_narrow(&narrow);
  if (fields == nullptr) return false;
  *out = *fields;
  out->tm_year += static_cast<int>(year - used);
  return true;
}
#else
WideTime make_runtime(std::tm *fields) {
  return _mktime64(fields);
}

bool local_runtime(WideTime t, std::tm *out) {
  return _localtime64_s(out, &t) == 0;
}
#endif

// The Windows C library converts only times of 1970 to 3000 (UTC). The
// Gregorian calendar repeats every 400 years, weekdays and all, and the
// library applies the same offset rules to every year, so a time outside
// is converted as the same time whole cycles inside, from 1971 to 2370,
// and moved back.
constexpr std::int64_t kCycleSeconds = 146097ll * 86400;  // 400 years
constexpr std::int64_t kCycleLow = 365ll * 86400;         // 1971-01-01 UTC

WideTime make_time(std::tm *fields) {
  int cycles = 0;  // whole cycles moved forward
  if (fields->tm_year < 71) cycles = (71 - fields->tm_year + 399) / 400;
  if (fields->tm_year > 470) cycles = -((fields->tm_year - 71) / 400);
  fields->tm_year += 400 * cycles;
  const WideTime t = make_runtime(fields);
  fields->tm_year -= 400 * cycles;
  if (t == static_cast<WideTime>(-1)) return t;
  return t - static_cast<WideTime>(cycles) * kCycleSeconds;
}
#else
using WideTime = std::time_t;
WideTime make_time(std::tm *fields) {
  return std::mktime(fields);
}
#endif

bool to_local(std::int64_t seconds, std::tm *out) {
#ifdef _WIN32
  if (seconds < -(std::int64_t{1} << 50) || seconds > (std::int64_t{1} << 50)) return false;
  std::int64_t cycles = 0;  // whole cycles moved forward, as in make_time
  if (seconds < kCycleLow) cycles = (kCycleLow - seconds + kCycleSeconds - 1) / kCycleSeconds;
  if (seconds >= kCycleLow + kCycleSeconds) cycles = -((seconds - kCycleLow) / kCycleSeconds);
  const WideTime t = static_cast<WideTime>(seconds + cycles * kCycleSeconds);
  if (!local_runtime(t, out)) return false;
  out->tm_year -= static_cast<int>(400 * cycles);
  return true;
#else
  if (seconds < static_cast<std::int64_t>(std::numeric_limits<std::time_t>::min()) ||
      seconds > static_cast<std::int64_t>(std::numeric_limits<std::time_t>::max())) {
    return false;
  }
  const std::time_t t = static_cast<std::time_t>(seconds);
  return localtime_r(&t, out) != nullptr;
#endif
}

// mktime of the fields as local time, daylight-saving time decided by the
// zone's rules; false when the system cannot convert them.
bool local_to_seconds(int year, int month, int day, int hour, int minute, int second,
                      std::int64_t *seconds) {
  std::tm fields{};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  fields.tm_isdst = -1;
  fields.tm_wday = -1;  // mktime sets it on success; -1 is also a valid time
  const WideTime t = make_time(&fields);
  if (t == static_cast<WideTime>(-1) && fields.tm_wday == -1) return false;
  *seconds = static_cast<std::int64_t>(t);
  return true;
}

unsigned hour_slot(int year, int month, int day, int hour) {
  const auto key = static_cast<std::uint32_t>(((year * 13 + month) * 32 + day) * 24 + hour);
  return (key * 2654435761u) >> 24;  // 256 slots
}

// The moment of hour:00:00 of the fields, when the whole hour has one
// offset from UTC (see HourEntry); false otherwise.
bool hour_start(int year, int month, int day, int hour, std::int64_t *start) {
  HourEntry &entry = hour_cache[hour_slot(year, month, day, hour)];
  if (entry.used && entry.year == year && entry.month == month && entry.day == day &&
      entry.hour == hour) {
    *start = entry.start;
    return true;
  }
  std::int64_t t0 = 0;
  if (!local_to_seconds(year, month, day, hour, 0, 0, &t0)) return false;
  std::tm first{};
  std::tm last{};
  if (!to_local(t0, &first) || t0 > std::numeric_limits<std::int64_t>::max() - 3599 ||
      !to_local(t0 + 3599, &last)) {
    return false;
  }
  // Only an hour that exists as read (not one skipped by a change of
  // offset, nor fields out of range) and lasts 3 600 seconds is kept.
  if (first.tm_hour != hour || first.tm_mday != day || first.tm_mon != month - 1 ||
      first.tm_year != year - 1900 || first.tm_min != 0 || first.tm_sec != 0 || last.tm_min != 59 ||
      last.tm_sec != 59 || last.tm_hour != first.tm_hour || last.tm_mday != first.tm_mday ||
      last.tm_mon != first.tm_mon || last.tm_year != first.tm_year) {
    return false;
  }
  entry = HourEntry{t0, year, month, day, hour, true};
  *start = t0;
  return true;
}

// to_local() through local_hour_cache.
bool to_local_cached(std::int64_t seconds, std::tm *out) {
  if (seconds < std::numeric_limits<std::int64_t>::min() + 3600 ||
      seconds > std::numeric_limits<std::int64_t>::max() - 3600) {
    return to_local(seconds, out);
  }
  const std::int64_t number = seconds / 3600 - (seconds % 3600 < 0 ? 1 : 0);
  const std::int64_t start = number * 3600;
  const auto within = static_cast<int>(seconds - start);
  const auto key = static_cast<std::uint64_t>(number);
  LocalHourEntry &entry = local_hour_cache[((key ^ (key >> 32)) * 2654435761u) >> 24 & 0xFF];
  if (!entry.used || entry.number != number) {
    std::tm first{};
    std::tm last{};
    if (!to_local(start, &first) || !to_local(start + 3599, &last) || first.tm_min != 0 ||
        first.tm_sec != 0 || last.tm_min != 59 || last.tm_sec != 59 ||
        last.tm_hour != first.tm_hour || last.tm_mday != first.tm_mday ||
        last.tm_mon != first.tm_mon || last.tm_year != first.tm_year) {
      return to_local(seconds, out);
    }
    entry = LocalHourEntry{number, first, true};
  }
  *out = entry.fields;
  out->tm_min = within / 60;
  out->tm_sec = within % 60;
  return true;
}

}  // namespace

void date_zone_refresh() noexcept {
  zone_state.known = false;
}

bool date_testing::use_narrow_time_calls(bool on) noexcept {
  hour_cache_clear();
#if defined(_WIN32) && !defined(_WIN64)
  time_calls.narrow_only = on;
  return true;
#else
  (void)on;
  return false;
#endif
}

DateZoneHold::DateZoneHold() noexcept {
  ++zone_holds;
}

DateZoneHold::~DateZoneHold() {
  --zone_holds;
}

namespace {

// The layout dates are written in, "MM/DD/YY HH:MM:SS AM", read by the
// places of its characters, eight at a time; false for any other text
// (read_field then takes it apart).
bool read_written(const char *t, int *month, int *day, int *year, int *hour, int *minute,
                  int *second, bool *afternoon) {
  if constexpr (std::endian::native != std::endian::little) return false;
  if (std::strlen(t) != 20) return false;
  // Each word's digits, and its other bytes as the layout has them (the
  // first character in the lowest byte).
  const std::uint64_t first = load_word(t);         // "MM/DD/YY"
  const std::uint64_t second_w = load_word(t + 8);  // " HH:MM:S"
  constexpr std::uint64_t kFirstDigits = 0x8080008080008080ull;
  constexpr std::uint64_t kFirstOthers = 0x00002F00002F0000ull;
  constexpr std::uint64_t kSecondDigits = 0x8000808000808000ull;
  constexpr std::uint64_t kSecondOthers = 0x003A00003A000020ull;
  const auto others_of = [](std::uint64_t digits) { return (digits >> 7) * 0xFF ^ ~0ull; };
  if (bytes_between(first, '0', '9') != kFirstDigits ||
      (first & others_of(kFirstDigits)) != kFirstOthers ||
      bytes_between(second_w, '0', '9') != kSecondDigits ||
      (second_w & others_of(kSecondDigits)) != kSecondOthers || !is_digit(t[16]) || t[17] != ' ') {
    return false;
  }
  const char half = static_cast<char>(t[18] & ~0x20);
  if ((half != 'A' && half != 'P') || (t[19] & ~0x20) != 'M') return false;
  const auto two = [t](int at) { return (t[at] - '0') * 10 + (t[at + 1] - '0'); };
  *month = two(0);
  *day = two(3);
  *year = two(6);
  *hour = two(9);
  *minute = two(12);
  *second = two(15);
  *afternoon = half == 'P';
  return true;
}

}  // namespace

bool date_parse(const char *text, std::int64_t *seconds) noexcept {
  if (text == nullptr || seconds == nullptr) return false;
  int month = 0, day = 0, year = 0, year_digits = 2, hour = 0, minute = 0, second = 0;
  bool afternoon = false;
  if (!read_written(text, &month, &day, &year, &hour, &minute, &second, &afternoon)) {
    const char *p = text;
    if (!read_field(&p, 2, '/', &month, nullptr) || !read_field(&p, 2, '/', &day, nullptr) ||
        !read_field(&p, 4, ' ', &year, &year_digits) || !read_field(&p, 2, ':', &hour, nullptr) ||
        !read_field(&p, 2, ':', &minute, nullptr) || !read_field(&p, 2, ' ', &second, nullptr)) {
      return false;
    }
    if (*p == 'P' || *p == 'p') {
      afternoon = true;
    } else if (*p != 'A' && *p != 'a') {
      return false;
    }
    ++p;
    if (*p == 'M' || *p == 'm') ++p;
    if (*p != '\0') return false;
  }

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

  local_time_zone_update();
  // A minute and second inside an hour of one offset are the hour's moment
  // plus their seconds; anything else (an hour with a change of offset,
  // fields out of range) goes to mktime as a whole.
  std::int64_t start = 0;
  if (minute < 60 && second < 60 && hour_start(year, month, day, hour, &start)) {
    *seconds = start + minute * 60 + second;
    return true;
  }
  return local_to_seconds(year, month, day, hour, minute, second, seconds);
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
  if (!to_local_cached(date->seconds, &fields)) return 0;
  const long year = 1900L + fields.tm_year;
  // Years 1970 to 2069 in two digits, the others up to 9999 in four (zeros
  // first below 1000), so that each reads back as written.
  if (year < 0 || year > 9999) return 0;
  const bool two_digit_year = year >= 1970 && year <= 2069;
  int hour = fields.tm_hour % 12;
  if (hour == 0) hour = 12;
  // "MM/DD/YY HH:MM:SS AM"; every field is two digits (a leap second is 60).
  char *p = buffer;
  const auto two = [&p](int value) {
    std::memcpy(p, &kDigitPairs[2 * (value % 100)], 2);
    p += 2;
  };
  two(fields.tm_mon + 1);
  *p++ = '/';
  two(fields.tm_mday);
  *p++ = '/';
  if (!two_digit_year) two(static_cast<int>(year / 100));
  two(static_cast<int>(year % 100));
  *p++ = ' ';
  two(hour);
  *p++ = ':';
  two(fields.tm_min);
  *p++ = ':';
  two(fields.tm_sec);
  *p++ = ' ';
  *p++ = fields.tm_hour < 12 ? 'A' : 'P';
  *p++ = 'M';
  *p = '\0';
  return static_cast<std::uint16_t>(p - buffer);
}

void date_release(Context *context, Date *date) noexcept {
  cell_release(context, date);
}

}  // namespace dadoz
