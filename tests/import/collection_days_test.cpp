// The dates a package's days fall on, and our days for them: by the
// collection's rollover hour, its creation or local offset, and this
// system's zone on both sides of a daylight-saving change.
#include "import/collection_days.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "import/package_schedule.h"
#include "tests/support/fixed_clock.h"

namespace mnemara {
namespace {

constexpr const char* warsaw = "CET-1CEST,M3.5.0,M10.5.0/3";
constexpr const char* new_york = "EST5EDT,M3.2.0,M11.1.0";
constexpr const char* tokyo = "JST-9";
constexpr const char* utc = "UTC0";

std::string text_of(std::chrono::year_month_day date) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

package_rules rules(int scheduler, int rollover, std::optional<int> creation_offset,
                    std::optional<int> local_offset = std::nullopt) {
  return {scheduler, rollover, creation_offset, local_offset};
}

struct day_case {
  const char* what;
  const char* zone;  // this system's
  package_rules rules;
  std::int64_t created;  // col.crt
  std::int64_t day;      // a review card's due day
  const char* date;
};

TEST(collection_days, AReviewDayIsTheDateCountedFromTheCreationDate) {
  const std::vector<day_case> cases = {
      // 2026-01-10 04:00 in Warsaw (03:00 UTC); daylight time from 2026-03-29.
      {"before the change", warsaw, rules(2, 4, -60), 1768014000, 77, "2026-03-28"},
      {"the day of the change", warsaw, rules(2, 4, -60), 1768014000, 78, "2026-03-29"},
      {"after the change", warsaw, rules(2, 4, -60), 1768014000, 79, "2026-03-30"},
      // 2026-03-21 00:30 in Warsaw, still the 20th in UTC.
      {"made after midnight", warsaw, rules(2, 4, -60), 1774049400, 0, "2026-03-21"},
      {"made after midnight, later", warsaw, rules(2, 4, -60), 1774049400, 10, "2026-03-31"},
      // 2026-01-05 04:00 in New York; daylight time from 2026-03-08.
      {"west of UTC", new_york, rules(2, 4, 300), 1767603600, 70, "2026-03-16"},
      // 2026-01-10 04:00 in Tokyo, the 9th in UTC: no offsets, so this zone's.
      {"no offsets: this zone", tokyo, rules(2, 4, std::nullopt), 1767985200, 3, "2026-01-13"},
      {"its local offset", utc, rules(2, 4, std::nullopt, -540), 1767985200, 3, "2026-01-13"},
      {"the creation offset first", utc, rules(2, 4, -540, 0), 1767985200, 3, "2026-01-13"},
      // First scheduler: days of 86,400 s from 04:00 in Warsaw, 05:00 in summer.
      {"first scheduler", warsaw, rules(1, 4, std::nullopt), 1768014000, 0, "2026-01-10"},
      {"first scheduler, summer", warsaw, rules(1, 4, std::nullopt), 1768014000, 80, "2026-03-31"},
      {"first scheduler, made at 03:30", warsaw, rules(1, 4, std::nullopt), 1768012200, 1,
       "2026-01-11"},
  };
  for (const day_case& c : cases) {
    SCOPED_TRACE(c.what);
    const testing::fixed_clock clock(c.zone);
    EXPECT_EQ(text_of(collection_days(c.rules, c.created, c.created).date_of_day(c.day)), c.date);
  }
}

struct moment_case {
  const char* what;
  const char* zone;
  int rollover;
  std::int64_t at;  // a learning step's due time
  const char* date;
};

TEST(collection_days, ALearningStepIsOnTheLocalDateOfItsTimeUntilTheRolloverHour) {
  const std::vector<moment_case> cases = {
      // 2026-06-01 03:45 in Warsaw (summer).
      {"before rollover 4", warsaw, 4, 1780278300, "2026-05-31"},
      {"after rollover 3", warsaw, 3, 1780278300, "2026-06-01"},
      {"rollover at midnight", warsaw, 0, 1780278300, "2026-06-01"},
      // 2026-03-29: 01:30 standard time, then 03:30 daylight time.
      {"spring, before the change", warsaw, 1, 1774744200, "2026-03-29"},
      {"spring, before the change, rollover 4", warsaw, 4, 1774744200, "2026-03-28"},
      {"spring, after the change", warsaw, 3, 1774747800, "2026-03-29"},
      {"spring, after the change, rollover 4", warsaw, 4, 1774747800, "2026-03-28"},
      // 2026-10-25: 02:30 daylight time, then 02:30 standard time.
      {"autumn, before the change", warsaw, 2, 1792888200, "2026-10-25"},
      {"autumn, after the change", warsaw, 3, 1792891800, "2026-10-24"},
      // 2026-03-08 04:30 in New York, the first hour of daylight time there.
      {"New York, after rollover 4", new_york, 4, 1772958600, "2026-03-08"},
      {"New York, before rollover 5", new_york, 5, 1772958600, "2026-03-07"},
  };
  for (const moment_case& c : cases) {
    SCOPED_TRACE(c.what);
    const testing::fixed_clock clock(c.zone);
    const collection_days days(rules(2, c.rollover, -60), 1768014000, 1768014000);
    EXPECT_EQ(text_of(days.date_at(c.at)), c.date);
  }
}

// Our days begin at 03:30: a step due at 03:45 is still the collection's
// evening before, and so ours.
TEST(collection_days, ACardIsDueHereOnTheDateTheCollectionShowsIt) {
  const testing::fixed_clock clock(warsaw);
  // Our day 0 is 2026-03-20 (10:00 in Warsaw).
  const collection_days days(rules(2, 4, -60), 1768014000, 1773997200);
  package_card review{.type = 2, .queue = 2, .due = 79, .ivl = 10};
  EXPECT_EQ(schedule_of(review, {}, days, 2).tm_t_rpt, 10);         // 2026-03-30
  package_card learning{.type = 1, .queue = 1, .due = 1774835100};  // 03-30 03:45
  EXPECT_EQ(schedule_of(learning, {}, days, 2).tm_t_rpt, 9);
  package_card overdue{.type = 2, .queue = 2, .due = 20, .ivl = 3};
  EXPECT_EQ(schedule_of(overdue, {}, days, 2).tm_t_rpt, 0);
}

}  // namespace
}  // namespace mnemara
