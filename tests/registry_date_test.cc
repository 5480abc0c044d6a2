// Dates of registry entries: reading and writing their text in several
// time zones.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dadoz.h"
#include "products/date.h"

namespace {

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Seconds since the epoch of a local time `offset_hours` east of UTC.
std::int64_t at(int year, unsigned month, unsigned day, int hour, int minute, int second,
                int offset_hours) {
  return days_from_civil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second -
         offset_hours * 3600;
}

void set_time_zone(const char *zone) {
#ifdef _WIN32
  _putenv_s("TZ", zone == nullptr ? "" : zone);
  _tzset();
#else
  if (zone == nullptr)
    unsetenv("TZ");
  else
    setenv("TZ", zone, 1);
  tzset();
#endif
}

// A time zone and its offsets east of UTC in winter and in summer.
struct Zone {
  const char *tz;
  int winter;
  int summer;
};

std::vector<Zone> zones() {
  std::vector<Zone> result = {{"UTC0", 0, 0}, {"EST5EDT", -5, -4}};
#ifndef _WIN32
  result.push_back({"EST5EDT,M3.2.0,M11.1.0", -5, -4});
  result.push_back({"CET-1CEST,M3.5.0,M10.5.0/3", 1, 2});
  // Named zones need the system's time zone data.
  if (std::filesystem::exists("/usr/share/zoneinfo/America/New_York")) {
    result.push_back({"America/New_York", -5, -4});
    result.push_back({"Europe/Berlin", 1, 2});
  }
#endif
  return result;
}

class DateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(ekdxin(), DADOZ_OK);
    const char *tz = std::getenv("TZ");
    if (tz != nullptr) saved_tz_ = tz;
  }
  void TearDown() override {
    set_time_zone(saved_tz_ ? saved_tz_->c_str() : nullptr);
    ekdxds();
  }
  std::optional<std::string> saved_tz_;
};

// A copy of `text` in a block of exactly its size, so reading past its end
// is caught by the sanitizer build.
std::unique_ptr<char[]> exact_copy(const std::string &text) {
  std::unique_ptr<char[]> copy(new char[text.size() + 1]);
  std::memcpy(copy.get(), text.c_str(), text.size() + 1);
  return copy;
}

TEST_F(DateTest, TextsDenoteLocalTimeAndWriteBackTheSame) {
  struct Case {
    const char *text;
    const char *written;  // the text written back; null: the same
    int year;
    unsigned month, day;
    int hour, minute, second;
    bool summer;
  };
  const Case cases[] = {
      {"12/31/95 12:30:00 AM", nullptr, 1995, 12, 31, 0, 30, 0, false},
      {"12/31/95 12:30:00 PM", nullptr, 1995, 12, 31, 12, 30, 0, false},
      {"01/02/96 03:04:05 PM", nullptr, 1996, 1, 2, 15, 4, 5, false},
      {"11/14/96 09:03:41 AM", nullptr, 1996, 11, 14, 9, 3, 41, false},
      {"1/2/96 3:4:5 pm", "01/02/96 03:04:05 PM", 1996, 1, 2, 15, 4, 5, false},
      {"01/02/96 03:04:05 P", "01/02/96 03:04:05 PM", 1996, 1, 2, 15, 4, 5, false},
      {"07/04/05 11:59:59 PM", nullptr, 2005, 7, 4, 23, 59, 59, true},
      // Two-digit years: 00-69 are 2000-2069, 70-99 the 1900s.
      {"01/01/00 12:00:00 AM", nullptr, 2000, 1, 1, 0, 0, 0, false},
      {"12/31/69 11:59:59 PM", nullptr, 2069, 12, 31, 23, 59, 59, false},
      {"01/01/70 01:00:00 AM", nullptr, 1970, 1, 1, 1, 0, 0, false},
      {"12/31/99 11:59:59 PM", nullptr, 1999, 12, 31, 23, 59, 59, false},
      {"7/1/38 12:00:00 PM", "07/01/38 12:00:00 PM", 2038, 7, 1, 12, 0, 0, true},
      // Four-digit years are read as written; inside 1970-2069 they are
      // written with two digits, outside with four.
      {"02/29/2000 12:00:00 AM", "02/29/00 12:00:00 AM", 2000, 2, 29, 0, 0, 0, false},
      {"01/15/2024 06:07:08 PM", "01/15/24 06:07:08 PM", 2024, 1, 15, 18, 7, 8, false},
      {"01/15/2070 06:07:08 PM", nullptr, 2070, 1, 15, 18, 7, 8, false},
      {"12/01/1969 06:07:08 AM", nullptr, 1969, 12, 1, 6, 7, 8, false},
      {"01/01/1970 12:30:00 AM", "01/01/70 12:30:00 AM", 1970, 1, 1, 0, 30, 0, false},
      {"12/31/3001 11:59:59 PM", nullptr, 3001, 12, 31, 23, 59, 59, false},
      {"12/31/9999 11:59:59 PM", nullptr, 9999, 12, 31, 23, 59, 59, false},
      // Three digits count years from 1900, as the tm structure does.
      {"01/15/124 06:07:08 PM", "01/15/24 06:07:08 PM", 2024, 1, 15, 18, 7, 8, false},
  };
  for (const Zone &zone : zones()) {
    set_time_zone(zone.tz);
    for (const Case &c : cases) {
      std::int64_t seconds = 0;
      ASSERT_TRUE(dadoz::date_parse(exact_copy(c.text).get(), &seconds))
          << zone.tz << " " << c.text;
      EXPECT_EQ(seconds, at(c.year, c.month, c.day, c.hour, c.minute, c.second,
                            c.summer ? zone.summer : zone.winter))
          << zone.tz << " " << c.text;
      const dadoz::Date date{seconds};
      char text[dadoz::kDateTextSize];
      const std::string written = c.written == nullptr ? c.text : c.written;
      EXPECT_EQ(dadoz::date_to_text(&date, text), written.size()) << zone.tz << " " << c.text;
      EXPECT_EQ(std::string(text), written) << zone.tz;
    }
  }
}

TEST_F(DateTest, DatesOfTheNextCenturyKeepTheTwentyCharacterLayout) {
  set_time_zone("UTC0");
  for (int year = 2000; year <= 2069; ++year) {
    const dadoz::Date date{at(year, 3, 4, 17, 8, 9, 0)};
    char text[dadoz::kDateTextSize];
    ASSERT_EQ(dadoz::date_to_text(&date, text), 20u) << year;
    char expected[32];
    std::snprintf(expected, sizeof expected, "03/04/%02d 05:08:09 PM", year % 100);
    EXPECT_STREQ(text, expected);
    std::int64_t back = 0;
    ASSERT_TRUE(dadoz::date_parse(text, &back));
    EXPECT_EQ(back, date.seconds) << year;
  }
}

// Years below 1000 are written with four digits too, zeros first, and read
// back as written.
TEST_F(DateTest, EarlyYearsWriteBackWithFourDigits) {
  set_time_zone("UTC0");
  for (int year : {0, 1, 999}) {
    const dadoz::Date date{at(year, 3, 4, 17, 8, 9, 0)};
    char text[dadoz::kDateTextSize];
    ASSERT_EQ(dadoz::date_to_text(&date, text), 22u) << year;
    char expected[32];
    std::snprintf(expected, sizeof expected, "03/04/%04d 05:08:09 PM", year);
    EXPECT_STREQ(text, expected);
    std::int64_t back = 0;
    ASSERT_TRUE(dadoz::date_parse(text, &back));
    EXPECT_EQ(back, date.seconds) << year;
  }
}

TEST_F(DateTest, TextsWithoutTheLayoutAreRefused) {
  set_time_zone("UTC0");
  const char *refused[] = {
      "",
      "yesterday",
      "12-31-95 12:30:00 AM",
      "12/31/95",
      "12/31/95 12:30:00",
      "12/31/95 12:30:00 ",
      "12/31/95 12:30:00 XM",
      "12/31/95 12:30:00 AMX",
      "12/31/95 12:30:00 AM ",
      "12/31/95  12:30:00 AM",
      "123/31/95 12:30:00 AM",
      "12/31/12345 12:30:00 AM",
      "12/31/95 12.30.00 AM",
      "ab/cd/ef gh:ij:kl AM",
      " 12/31/95 12:30:00 AM",
  };
  for (const char *text : refused) {
    std::int64_t seconds = 42;
    EXPECT_FALSE(dadoz::date_parse(exact_copy(text).get(), &seconds)) << '"' << text << '"';
    EXPECT_EQ(seconds, 42);
  }
  EXPECT_FALSE(dadoz::date_parse(nullptr, nullptr));
  // Every text cut short of the half of the day is refused, and none is
  // read past its end.
  const std::string whole = "12/31/95 12:30:00 PM";
  for (std::size_t n = 0; n + 1 < whole.size(); ++n) {
    std::int64_t seconds = 0;
    EXPECT_FALSE(dadoz::date_parse(exact_copy(whole.substr(0, n)).get(), &seconds)) << n;
  }
  EXPECT_EQ(dadoz::date_from_text(nullptr, "12/31/95"), nullptr);
}

// The layout the files are written in is read by the places of its
// characters: every field of it gives what the same date in the general
// spelling (a four-digit year, a lower-case half of the day) gives.
TEST_F(DateTest, TheWrittenLayoutReadsAsTheGeneralSpelling) {
  set_time_zone("UTC0");
  for (int month : {1, 9, 10, 12}) {
    for (int day : {1, 9, 10, 31}) {
      for (int year : {0, 9, 69, 70, 96, 99}) {
        for (int hour = 1; hour <= 12; ++hour) {
          for (const char *half : {"AM", "PM"}) {
            const int minute = hour * 4 + 3;
            const int second = 59 - hour;
            char written[32];
            char general[32];
            const int full = year < 70 ? 2000 + year : 1900 + year;
            std::snprintf(written, sizeof written, "%02d/%02d/%02d %02d:%02d:%02d %s", month, day,
                          year, hour, minute, second, half);
            std::snprintf(general, sizeof general, "%02d/%02d/%04d %02d:%02d:%02d %cm", month, day,
                          full, hour, minute, second, half[0] + 32);
            std::int64_t from_written = 0;
            std::int64_t from_general = 1;
            ASSERT_TRUE(dadoz::date_parse(exact_copy(written).get(), &from_written)) << written;
            ASSERT_TRUE(dadoz::date_parse(exact_copy(general).get(), &from_general)) << general;
            EXPECT_EQ(from_written, from_general) << written;
            const int hour24 = hour % 12 + (half[0] == 'P' ? 12 : 0);
            EXPECT_EQ(from_written, at(full, static_cast<unsigned>(month),
                                       static_cast<unsigned>(day), hour24, minute, second, 0))
                << written;
          }
        }
      }
    }
  }
}

TEST_F(DateTest, NoDateWritesNothing) {
  char text[dadoz::kDateTextSize] = "x";
  EXPECT_EQ(dadoz::date_to_text(nullptr, text), 0u);
  EXPECT_STREQ(text, "");
}

// Around the changes of offset (spring and autumn of 2023 in a zone with
// daylight-saving time) every minute reads as its own local time: an hour
// read once and again later gives the same moments, a time outside the
// skipped and the repeated hour has the offset of its season, and a time
// that exists writes back as read.
TEST_F(DateTest, TimesAroundChangesOfOffsetReadTheSameEachTime) {
#ifdef _WIN32
  // The Windows C library takes no rules from TZ: its own daylight-saving
  // dates are not those of 2023.
  GTEST_SKIP() << "TZ rules are not read by the Windows C library";
#endif
  struct Day {
    unsigned month, day;
    int changed_hour;  // the hour skipped (spring) or repeated (autumn)
    int offset_before, offset_after;
  };
  const Day days[] = {{3, 12, 2, -5, -4}, {11, 5, 1, -4, -5}};
  for (const char *tz : {"EST5EDT,M3.2.0,M11.1.0", "EST5EDT"}) {
    set_time_zone(tz);
    for (const Day &d : days) {
      for (int pass = 0; pass < 2; ++pass) {
        for (int hour = 0; hour < 6; ++hour) {
          for (int minute = 0; minute < 60; minute += 7) {
            const int second = (minute * 13) % 60;
            char text[32];
            std::snprintf(text, sizeof text, "%02u/%02u/23 %02d:%02d:%02d %s", d.month, d.day,
                          hour == 0 ? 12 : hour, minute, second, "AM");
            std::int64_t seconds = 0;
            ASSERT_TRUE(dadoz::date_parse(text, &seconds)) << tz << " " << text;
            if (hour == d.changed_hour) continue;
            const int offset = hour < d.changed_hour ? d.offset_before : d.offset_after;
            EXPECT_EQ(seconds, at(2023, d.month, d.day, hour, minute, second, offset))
                << tz << " " << text;
            const dadoz::Date date{seconds};
            char written[dadoz::kDateTextSize];
            dadoz::date_to_text(&date, written);
            EXPECT_STREQ(written, text) << tz;
          }
        }
      }
    }
  }
}

// Written dates are the system's local time of their moment, in every kind
// of zone: offsets of whole hours, of half and quarter hours, a change of
// offset by half an hour, and leap seconds (the "right" zones count them).
// Each zone writes the same moments in turn, so a conversion kept from
// another zone would show. Moments run through a whole year in steps that
// fall on every minute of the hour, and second by second over the hours
// around leap seconds and changes of offset.
TEST_F(DateTest, WrittenTextsAreTheLocalTimeOfTheirMoment) {
#ifdef _WIN32
  GTEST_SKIP() << "TZ rules are not read by the Windows C library";
#else
  std::vector<const char *> tzs = {"UTC0", "EST5EDT,M3.2.0,M11.1.0", "IST-5:30", "NPT-5:45",
                                   "CET-1CEST,M3.5.0,M10.5.0/3"};
  for (const char *named : {"Australia/Lord_Howe", "Asia/Kathmandu", "America/St_Johns",
                            "right/UTC", "right/Europe/Berlin"}) {
    if (std::filesystem::exists(std::string("/usr/share/zoneinfo/") + named)) {
      tzs.push_back(named);
    }
  }
  std::vector<std::int64_t> moments;
  for (std::int64_t t = at(2023, 1, 1, 0, 0, 0, 0); t < at(2024, 1, 1, 0, 0, 0, 0); t += 1207) {
    moments.push_back(t);
  }
  const std::int64_t dense_from[] = {
      at(1972, 6, 30, 22, 0, 0, 0), at(2016, 12, 31, 22, 0, 0, 0),  // leap seconds
      at(2023, 3, 12, 5, 0, 0, 0),  at(2023, 11, 5, 4, 0, 0, 0),    // America
      at(2023, 3, 26, 0, 0, 0, 0),  at(2023, 10, 29, 0, 0, 0, 0),   // Europe
      at(2023, 4, 1, 14, 0, 0, 0),  at(2023, 9, 30, 15, 0, 0, 0),   // Lord Howe
  };
  for (const std::int64_t from : dense_from) {
    for (std::int64_t t = from; t < from + 4 * 3600; ++t) moments.push_back(t);
  }
  for (const char *tz : tzs) {
    set_time_zone(tz);
    for (const std::int64_t t : moments) {
      const std::time_t moment = static_cast<std::time_t>(t);
      std::tm f{};
      ASSERT_NE(localtime_r(&moment, &f), nullptr);
      const int year = f.tm_year + 1900;
      char want[40];
      std::snprintf(want, sizeof want, "%02d/%02d/%02d %02d:%02d:%02d %s", f.tm_mon + 1, f.tm_mday,
                    year % 100, f.tm_hour % 12 == 0 ? 12 : f.tm_hour % 12, f.tm_min, f.tm_sec,
                    f.tm_hour < 12 ? "AM" : "PM");
      const dadoz::Date date{t};
      char written[dadoz::kDateTextSize];
      ASSERT_EQ(dadoz::date_to_text(&date, written), 20u) << tz << " " << t;
      ASSERT_STREQ(written, want) << tz << " " << t;
    }
  }
#endif
}

// A change of TZ is seen by the next conversion, in both directions.
TEST_F(DateTest, AChangedTimeZoneIsSeenAtOnce) {
#ifdef _WIN32
  GTEST_SKIP() << "TZ rules are not read by the Windows C library";
#endif
  const char *text = "07/04/05 11:59:59 PM";
  std::int64_t first = 0, second = 0, third = 0;
  set_time_zone("UTC0");
  ASSERT_TRUE(dadoz::date_parse(text, &first));
  set_time_zone("CET-1CEST,M3.5.0,M10.5.0/3");
  ASSERT_TRUE(dadoz::date_parse(text, &second));
  set_time_zone("UTC0");
  ASSERT_TRUE(dadoz::date_parse(text, &third));
  EXPECT_EQ(first - second, 2 * 3600);
  EXPECT_EQ(first, third);
  const dadoz::Date date{first};
  char written[dadoz::kDateTextSize];
  set_time_zone("CET-1CEST,M3.5.0,M10.5.0/3");
  dadoz::date_to_text(&date, written);
  EXPECT_STREQ(written, "07/05/05 01:59:59 AM");
}

// The 32-bit Windows build converts through the C runtime's 32-bit time
// calls where the runtime has no 64-bit ones (its oldest copies), taking
// each year after 2037 as an earlier one of the same calendar. Both ways
// must give the same moments and texts, for years on either side of 2038,
// around the changes of offset and for fields that run into the next month
// or year.
TEST_F(DateTest, ThirtyTwoBitTimeCallsConvertAsTheWideOnes) {
  if (!dadoz::date_testing::use_narrow_time_calls(false)) {
    GTEST_SKIP() << "only the 32-bit Windows build has the 32-bit path";
  }
  struct Restore {
    ~Restore() { dadoz::date_testing::use_narrow_time_calls(false); }
  } restore;
  struct Converted {
    bool read;
    std::int64_t seconds;
    std::string written;
  };
  const auto convert = [](bool narrow, const char *text) {
    dadoz::date_testing::use_narrow_time_calls(narrow);
    Converted c{false, 0, ""};
    c.read = dadoz::date_parse(text, &c.seconds);
    const dadoz::Date date{c.seconds};
    char written[dadoz::kDateTextSize];
    if (c.read) dadoz::date_to_text(&date, written);
    if (c.read) c.written = written;
    return c;
  };
  const int years[] = {1900, 1969, 1970, 1971, 2000, 2006, 2007, 2024, 2037, 2038, 2039,
                       2069, 2096, 2099, 2100, 2101, 2370, 2371, 2400, 3001, 9999};
  struct Sample {
    int month, day, hour, minute;
  };
  const Sample samples[] = {{1, 1, 0, 30},  {2, 29, 12, 0},  {3, 9, 2, 30},    {3, 12, 2, 30},
                            {4, 2, 2, 30},  {4, 6, 1, 59},   {6, 30, 23, 59},  {10, 29, 1, 30},
                            {11, 3, 1, 30}, {11, 5, 1, 30},  {12, 31, 23, 30}, {12, 40, 5, 0},
                            {13, 5, 8, 0},  {99, 99, 99, 99}};
  for (const Zone &zone : zones()) {
    set_time_zone(zone.tz);
    for (int year : years) {
      for (const Sample &s : samples) {
        char text[40];
        const int hour12 = s.hour % 12 == 0 ? 12 : s.hour % 12;
        std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:07 %s", s.month, s.day, year,
                      s.hour >= 24 ? s.hour : hour12, s.minute, s.hour >= 12 ? "PM" : "AM");
        const Converted wide = convert(false, text);
        const Converted narrow = convert(true, text);
        EXPECT_TRUE(wide.read) << zone.tz << " " << text;
        EXPECT_EQ(narrow.read, wide.read) << zone.tz << " " << text;
        EXPECT_EQ(narrow.seconds, wide.seconds) << zone.tz << " " << text;
        EXPECT_EQ(narrow.written, wide.written) << zone.tz << " " << text;
      }
    }
    // Moments every 7 hours and 13 minutes across the ends of 2037 and 2099.
    for (const std::int64_t from : {at(2037, 6, 1, 0, 0, 0, 0), at(2099, 10, 1, 0, 0, 0, 0)}) {
      for (std::int64_t t = from; t < from + 400 * 86400; t += 7 * 3600 + 13 * 60) {
        char wide[dadoz::kDateTextSize];
        char narrow[dadoz::kDateTextSize];
        const dadoz::Date date{t};
        dadoz::date_testing::use_narrow_time_calls(false);
        dadoz::date_to_text(&date, wide);
        dadoz::date_testing::use_narrow_time_calls(true);
        dadoz::date_to_text(&date, narrow);
        EXPECT_STREQ(narrow, wide) << zone.tz << " " << t;
      }
    }
  }
}

}  // namespace
