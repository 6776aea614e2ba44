/*
 * Checks the calendar module's conversions between instants and local calendar records under POSIX
 * TZ rules, with a fixed_clock pinning the zone, and sometimes the current instant, for each case.
 * make_time is checked against known epoch anchors, and local_time is compared day by day with the
 * C library's localtime_r and round-tripped through make_time. is_dst is probed on both sides of
 * each transition, and day_number, time_now, time_text and date_text are checked at their
 * boundaries. The last test shows that the zone is cached once read, while a missing zone is asked
 * for again.
 */
#include "calendar/calendar.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <ostream>
#include <string>
#include <vector>

#include "calendar/date_text.h"
#include "tests/support/fixed_clock.h"

namespace mnemara {
namespace {

// POSIX rule: one hour east of UTC, with daylight time from the last Sunday of March at 02:00 to
// the last Sunday of October at 03:00.
constexpr const char* central_europe = "CET-1CEST,M3.5.0,M10.5.0/3";
// Ten hours east of UTC, with daylight time from the first Sunday of October to the first Sunday
// of April, so daylight time spans the new year.
constexpr const char* eastern_australia = "AEST-10AEDT,M10.1.0,M4.1.0/3";
// Daylight time ends at 00:30 daylight time, 23:30 standard time the day before.
constexpr const char* near_midnight = "<-03>3<-02>,M3.2.0/0:15,M11.1.0/0:30";

// Wall-clock fields in everyday numbering: the full year and months 1 to 12.
struct local_clock {
  int year, month, day, hour, minute, second;
};

// Shifts to the tm convention (years since 1900, months from 0) and leaves the derived fields for
// make_time to fill, as the anchor test checks for yday.
calendar_time record_of(const local_clock& l) {
  calendar_time r;
  r.year = l.year - 1900;
  r.mon = l.month - 1;
  r.mday = l.day;
  r.hour = l.hour;
  r.min = l.minute;
  r.sec = l.second;
  return r;
}

// Interprets the wall time in whatever zone the active fixed_clock has set.
time_value instant_of(const local_clock& l) {
  calendar_time r = record_of(l);
  return make_time(r);
}

// Prints every field, derived ones included, so a mismatch in wday, yday or isdst shows in the
// failure text; 96 bytes hold the widest output.
std::string describe(const calendar_time& r) {
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d wday %d yday %d dst %d",
                r.year + 1900, r.mon + 1, r.mday, r.hour, r.min, r.sec, r.wday, r.yday, r.isdst);
  return text;
}

// One local wall time in a zone, with its known UTC instant and its 0-based day of the year.
struct anchor_case {
  const char* zone;
  local_clock local;
  time_value utc;
  int yday;
};

// Example: 1970-01-01 09:00 in JST-9 is midnight UTC, instant 0; 2008 is a leap year, so 31
// December has yday 365.
TEST(MakeTime, CountsSecondsSinceTheEpochAndStoresTheDayOfYear) {
  const anchor_case cases[] = {
      {central_europe, {2007, 1, 7, 9, 5, 3}, 1168157103, 6},
      {central_europe, {2007, 7, 14, 23, 59, 59}, 1184450399, 194},
      // The first second of daylight time.
      {central_europe, {2007, 3, 25, 2, 0, 0}, 1174780800, 83},
      {eastern_australia, {2007, 1, 15, 12, 0, 0}, 1168822800, 14},
      {"JST-9", {1970, 1, 1, 9, 0, 0}, 0, 0},
      {"UTC0", {2008, 12, 31, 23, 59, 59}, 1230767999, 365},
      {"UTC0", {1901, 12, 14, 0, 0, 0}, -2147472000, 347},
  };
  // r is passed as an lvalue because make_time writes the day of the year back into it.
  for (const auto& c : cases) {
    testing::fixed_clock clock(c.zone);
    calendar_time r = record_of(c.local);
    EXPECT_EQ(make_time(r), c.utc) << c.zone << ' ' << describe(r);
    EXPECT_EQ(r.yday, c.yday) << c.zone << ' ' << describe(r);
  }
}

// A zone rule with the UTC seconds of the day at which it is probed.
struct zone_case {
  const char* rule;
  std::vector<int> probes;  // seconds of the UTC day around each change
};

// Lets gtest name each parameter by its rule string rather than by its raw bytes.
void PrintTo(const zone_case& c, std::ostream* out) { *out << c.rule; }

class LocalTimeInZone : public ::testing::TestWithParam<zone_case> {};

// The daylight flag stays 0: local_time never reports daylight time.
calendar_time from_c_library(std::time_t t) {
  // localtime_r reads the TZ variable that the fixed_clock has set, so both sides see the same
  // rule.
  std::tm fields{};
  localtime_r(&t, &fields);
  calendar_time r;
  r.sec = fields.tm_sec;
  r.min = fields.tm_min;
  r.hour = fields.tm_hour;
  r.mday = fields.tm_mday;
  r.mon = fields.tm_mon;
  r.year = fields.tm_year;
  r.wday = fields.tm_wday;
  r.yday = fields.tm_yday;
  return r;
}

// The C library evaluates the same rules independently, so every day is
// checked just before and at each change. It places the changes of years
// before 1970 as in 1970, so the comparison starts in 1971.
TEST_P(LocalTimeInZone, AgreesWithTheCLibraryAndRoundTrips) {
  // Sets TZ to this parameter's rule for the whole sweep.
  testing::fixed_clock clock(GetParam().rule);
  // Day 365 is 1971-01-01, since 1970 has 365 days.
  constexpr std::int64_t first_day = 365;
  // 2147483647 / 86400 = 24855, so the last day is 24854; its largest probe, 57600, stays below
  // INT32_MAX.
  constexpr std::int64_t last_day = INT32_MAX / 86400 - 1;
  for (std::int64_t day = first_day; day <= last_day; ++day) {
    for (int probe : GetParam().probes) {
      // The product is formed in 64 bits before the cast, so it cannot overflow.
      const auto t = static_cast<time_value>(day * 86400 + probe);
      const calendar_time local = local_time(t);
      const std::string expected = describe(from_c_library(t));
      ASSERT_EQ(describe(local), expected) << "t = " << t;
      // A wall time that occurs twice may map back to either instant.
      calendar_time again = local;
      // The copy is made because make_time may write into its argument, and local must stay
      // intact.
      ASSERT_EQ(describe(local_time(make_time(again))), expected) << "t = " << t;
    }
  }
}

// Probes are the UTC second before and the second at each change, plus noon. Example: both central
// European changes fall at 01:00 UTC, so the probes are 3599 and 3600. near_midnight starts at
// 03:15 UTC (11700) and ends at 02:30 UTC (9000).
INSTANTIATE_TEST_SUITE_P(
    Rules, LocalTimeInZone,
    ::testing::Values(zone_case{central_europe, {3599, 3600, 43200}},
                      zone_case{eastern_australia, {57599, 57600, 43200}},
                      zone_case{"IST-1GMT0,M10.5.0,M3.5.0/1", {3599, 3600, 43200}},
                      zone_case{"<+1030>-10:30<+11>-11,M10.1.0,M4.1.0",
                                {53999, 54000, 55799, 55800}},
                      zone_case{near_midnight, {8999, 9000, 11699, 11700, 43200}},
                      zone_case{"JST-9", {0, 43200}}));

// A local wall time in a zone, with the daylight flag that is_dst must return for it.
struct dst_case {
  const char* zone;
  local_clock local;
  int expected;
};

TEST(IsDst, FollowsTheTransitionRules) {
  const dst_case cases[] = {
      // March 2007 has four Sundays: the last one (week 5) is the 25th.
      {central_europe, {2007, 3, 24, 12, 0, 0}, 0},
      {central_europe, {2007, 3, 25, 1, 59, 59}, 0},
      {central_europe, {2007, 3, 25, 2, 0, 0}, 1},
      {central_europe, {2007, 7, 1, 12, 0, 0}, 1},
      {central_europe, {2007, 10, 28, 1, 59, 59}, 1},
      {central_europe, {2007, 10, 28, 2, 0, 0}, 0},
      {central_europe, {2007, 12, 31, 23, 59, 59}, 0},
      // Leap year, five Sundays in March.
      {central_europe, {2008, 3, 23, 12, 0, 0}, 0},
      {central_europe, {2008, 3, 30, 1, 59, 59}, 0},
      {central_europe, {2008, 3, 30, 2, 0, 0}, 1},
      {central_europe, {1902, 3, 30, 1, 59, 59}, 0},
      {central_europe, {1902, 3, 30, 2, 0, 0}, 1},
      {central_europe, {1950, 3, 26, 2, 0, 0}, 1},
      {central_europe, {2037, 10, 25, 1, 59, 59}, 1},
      {central_europe, {2037, 10, 25, 2, 0, 0}, 0},
      {eastern_australia, {2007, 1, 15, 12, 0, 0}, 1},
      {eastern_australia, {2007, 4, 1, 1, 59, 59}, 1},
      {eastern_australia, {2007, 4, 1, 2, 0, 0}, 0},
      {eastern_australia, {2007, 7, 15, 12, 0, 0}, 0},
      {eastern_australia, {2007, 10, 7, 1, 59, 59}, 0},
      {eastern_australia, {2007, 10, 7, 2, 0, 0}, 1},
      {eastern_australia, {2007, 12, 31, 23, 59, 59}, 1},
      {near_midnight, {2007, 11, 3, 23, 29, 59}, 1},
      {near_midnight, {2007, 11, 3, 23, 30, 0}, 0},
      {near_midnight, {2007, 11, 4, 0, 15, 0}, 0},
      // Before 1970 on a month that begins with the rule's weekday: the first
      // Saturday of March 1902 is the 1st.
      {"EET-2EEST,M3.1.6,M10.5.0", {1902, 3, 1, 1, 59, 59}, 0},
      {"EET-2EEST,M3.1.6,M10.5.0", {1902, 3, 1, 2, 0, 0}, 1},
      {"JST-9", {2007, 7, 15, 12, 0, 0}, 0},
      {"AAA3BBB,J60,J300", {2007, 7, 15, 12, 0, 0}, 0},
  };
  for (const auto& c : cases) {
    testing::fixed_clock clock(c.zone);
    calendar_time r = record_of(c.local);
    // Run for its side effect of filling the record's derived fields before is_dst reads them; the
    // instant it returns is not needed.
    make_time(r);
    EXPECT_EQ(is_dst(r), c.expected) << c.zone << ' ' << describe(r);
  }
}

// Scoped guard: sets the global g_bUseDST and restores the saved value on exit, even when an
// assertion fails, so later tests see the old setting. Copying is deleted so the restore happens
// only once.
class daylight_switch {
 public:
  explicit daylight_switch(int value) : saved_(g_bUseDST) { g_bUseDST = value; }
  ~daylight_switch() { g_bUseDST = saved_; }
  daylight_switch(const daylight_switch&) = delete;
  daylight_switch& operator=(const daylight_switch&) = delete;

 private:
  int saved_;
};

// With daylight time off, 21:59:59 UTC reads as 22:59:59 (one hour east), not 23:59:59, and
// make_time maps that reading back to the same instant.
TEST(IsDst, SwitchedOffGivesStandardTimeAllYear) {
  testing::fixed_clock clock(central_europe);
  const daylight_switch off(0);
  const time_value summer = 1184450399;  // 2007-07-14 21:59:59 UTC
  const calendar_time local = local_time(summer);
  EXPECT_EQ(describe(local), "2007-07-14 22:59:59 wday 6 yday 194 dst 0");
  EXPECT_EQ(is_dst(local), 0);
  calendar_time again = local;
  EXPECT_EQ(make_time(again), summer);
}

struct day_case {
  local_clock start;
  local_clock t;
  int expected;
};

// Example: with a start of 2007-01-10 at noon, day 1 begins at 03:30 on the 11th. Exactly one day
// before the start gives -1, which shows as 65535, so the result behaves as a 16-bit unsigned
// count.
TEST(DayNumber, CountsWholeDaysFromHalfPastThreeOnTheStartDate) {
  const local_clock winter_start{2007, 1, 10, 12, 0, 0};
  const local_clock summer_start{2007, 7, 1, 12, 0, 0};
  const day_case cases[] = {
      {winter_start, {2007, 1, 10, 12, 0, 0}, 0},
      {winter_start, {2007, 1, 11, 3, 29, 59}, 0},
      {winter_start, {2007, 1, 11, 3, 30, 0}, 1},
      // Before the start: the count truncates toward zero, then wraps.
      {winter_start, {2007, 1, 9, 3, 30, 1}, 0},
      {winter_start, {2007, 1, 9, 3, 30, 0}, 65535},
      // In the other season the boundary moves by the daylight shift.
      {winter_start, {2007, 3, 26, 4, 29, 59}, 74},
      {winter_start, {2007, 3, 26, 4, 30, 0}, 75},
      {summer_start, {2007, 11, 1, 2, 29, 59}, 122},
      {summer_start, {2007, 11, 1, 2, 30, 0}, 123},
  };
  // One zone for every case, so the start and t are read under the same rule.
  testing::fixed_clock clock(central_europe);
  for (const auto& c : cases) {
    const calendar_time t = record_of(c.t);
    EXPECT_EQ(day_number(instant_of(c.start), instant_of(c.t)), c.expected) << describe(t);
  }
}

// A second argument of 0 makes day_number read the current instant from the clock set with
// set_local.
TEST(DayNumber, ZeroStandsForNow) {
  testing::fixed_clock clock(central_europe);
  const time_value start = instant_of({2007, 1, 10, 12, 0, 0});
  clock.set_local(2007, 1, 11, 3, 29, 59);
  EXPECT_EQ(day_number(start, 0), 0);
  clock.set_local(2007, 1, 11, 3, 30, 0);
  EXPECT_EQ(day_number(start, 0), 1);
}

// time_now builds the instant from the local wall clock, so a repeated wall time resolves to its
// standard-time reading, one hour later than the real instant.
TEST(TimeNow, ReadsTheLocalWallClockThroughTheZoneRules) {
  const struct {
    std::int64_t utc;
    time_value expected;
  } cases[] = {
      {1168157103, 1168157103},
      {1184450399, 1184450399},
      // 02:30 on the day daylight time ends occurs twice; it counts as
      // standard time.
      {1193531400, 1193531400 + 3600},
  };
  for (const auto& c : cases) {
    testing::fixed_clock clock(central_europe, c.utc);
    EXPECT_EQ(time_now(), c.expected) << c.utc;
  }
}

// The asctime layout: 24 characters plus CRLF makes 26, including at both 32-bit extremes.
TEST(TimeText, WritesTheFixedEnglishForm) {
  const struct {
    time_value t;
    const char* expected;
  } cases[] = {
      {1168157103, "Sun Jan 07 09:05:03 2007\r\n"},
      {1184450399, "Sat Jul 14 23:59:59 2007\r\n"},
      {INT32_MAX, "Tue Jan 19 04:14:07 2038\r\n"},
      {INT32_MIN, "Fri Dec 13 21:45:52 1901\r\n"},
  };
  testing::fixed_clock clock(central_europe);
  for (const auto& c : cases) {
    EXPECT_EQ(time_text(c.t), c.expected);
    EXPECT_EQ(time_text(c.t).size(), 26u);
  }
}

TEST(DateText, ReadsAsEachLanguageWritesADate) {
  const struct {
    time_value t;
    const char* english;
    const char* polish;
  } cases[] = {
      {1168157103, "7 January 2007, 09:05", "7 stycznia 2007, 09:05"},
      {1184450399, "14 July 2007, 23:59", "14 lipca 2007, 23:59"},
      {1797197400, "13 December 2026, 22:30", "13 grudnia 2026, 22:30"},
  };
  testing::fixed_clock clock(central_europe);
  for (const auto& c : cases) {
    EXPECT_EQ(date_text(c.t, text_language::english), c.english);
    EXPECT_EQ(date_text(c.t, text_language::polish), c.polish);
  }
}

// While the zone is missing, each call reads TZ again, so JST-9 is picked up. Once a zone is read
// it is kept, so CET-1 is ignored until reset_time_zone_cache.
TEST(TimeZoneCache, KeepsTheZoneOnceReadAndAsksAgainWhileMissing) {
  testing::fixed_clock clock("Nowhere/Missing");
  EXPECT_EQ(local_time(0).hour, 0) << "no zone counts as UTC";
  setenv("TZ", "JST-9", 1);
  EXPECT_EQ(local_time(0).hour, 9);
  setenv("TZ", "CET-1", 1);
  EXPECT_EQ(local_time(0).hour, 9);
  reset_time_zone_cache();
  EXPECT_EQ(local_time(0).hour, 1);
}

}  // namespace
}  // namespace mnemara
