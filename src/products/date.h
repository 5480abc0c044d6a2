// Dates of registry entries (tag "date").
//
// A date holds one point in time as seconds since 1970-01-01 00:00:00 UTC.
// Its text form is local time laid out as
//
//   MM/DD/YY hh:mm:ss AM      e.g. 11/14/96 09:03:41 AM
//
// (two-digit month, day and year, a 12-hour clock, "AM" or "PM"): 20
// characters. Two-digit years 00 to 69 are 2000 to 2069, 70 to 99 are 1970
// to 1999. A date outside 1970 to 2069 is written with its four-digit year
// (22 characters; zeros first below 1000), which reads back as written.
#pragma once

#include <cstdint>

namespace dadoz {

struct Context;

struct Date {
  std::int64_t seconds;  // since 1970-01-01 00:00:00 UTC
};

// Room for the longest text form and its zero.
inline constexpr int kDateTextSize = 24;

// Reads a date text as local time, daylight-saving time decided by the
// system's rules for that date:
//   month   1 or 2 digits, then "/"
//   day     1 or 2 digits, then "/"
//   year    1 to 4 digits, then " ": 1 or 2 digits are 00-69 -> 2000-2069
//           and 70-99 -> 1970-1999; 3 digits count from 1900 (100 is
//           2000); 4 digits are the year as written
//   hours   1 or 2 digits, then ":"; minutes likewise; seconds 1 or 2
//           digits, then " "
//   half    "A" or "P" (any case), optionally followed by "M"; then the end
//           of the text.
// On the 12-hour clock 12 AM is hour 0 and 12 PM hour 12; any other hour
// gets 12 added in the afternoon. Field values are taken as the system's
// time conversion takes them (day 32 runs into the next month). False, with
// *seconds untouched, for a text without this layout or a time the system
// cannot convert; the text is never read past its zero.
bool date_parse(const char *text, std::int64_t *seconds) noexcept;

// Makes the next conversion take up the system's time zone again (the zone
// is otherwise taken up again only when the text of TZ changes). Called at
// each registry load and save, so a change of the system's zone settings is
// seen from the next one.
void date_zone_refresh() noexcept;

// While a hold lives, the time zone taken up by the first conversion is kept
// without looking at TZ again: a load converts all its dates in one go.
class DateZoneHold {
 public:
  DateZoneHold() noexcept;
  ~DateZoneHold();
  DateZoneHold(const DateZoneHold &) = delete;
  DateZoneHold &operator=(const DateZoneHold &) = delete;
};

namespace date_testing {
// For tests: with `on`, the 32-bit Windows build converts through the C
// runtime's 32-bit time calls, as on systems whose runtime has no 64-bit
// ones, even where it has them. True when the build has that path (false
// elsewhere, where nothing changes).
bool use_narrow_time_calls(bool on) noexcept;
}  // namespace date_testing

// A new date cell holding `seconds`; null when memory runs out.
Date *date_new(Context *context, std::int64_t seconds) noexcept;

// A new date cell for the text (date_parse); null when the text is not a
// date or memory runs out.
Date *date_from_text(Context *context, const char *text) noexcept;

// The text form of the date in local time into `buffer`; its length (20, or
// 22 outside 1970 to 2069), or 0 (buffer "") for no date or a time the
// system cannot convert.
std::uint16_t date_to_text(const Date *date, char buffer[kDateTextSize]) noexcept;

// Releases the cell. Null does nothing.
void date_release(Context *context, Date *date) noexcept;

}  // namespace dadoz
