/*
 * Tests review_forecast, which counts the elements due on each day from today over a window, and
 * the date helpers day_date and forecast_date. engine_fixture provides the day counter and clock,
 * and add_element places an element due on a day number. Overdue elements are folded into today's
 * count, and the window is clamped to between 1 and 366 days. Day numbers are 16-bit, so one test
 * starts near their end to check that counts across the wrap match the engine's own per-day
 * counts.
 */
#include "predict/forecast.h"

#include <gtest/gtest.h>

#include <numeric>

#include "core/database.h"
#include "core/element_list.h"
#include "core/today.h"
#include "predict/prediction.h"
#include "tests/support/database_fixture.h"

namespace mnemara {
namespace {

using forecast_test = testing::engine_fixture;

TEST_F(forecast_test, CountsEachDayWithTheOverdueOnToday) {
  set_today(100);
  // Days 90, 99 and both 100s are due or overdue, giving 4 for today; 101 lands at offset 1, the
  // three 103s at offset 3, and 129 at offset 29.
  for (const std::uint16_t day : {90, 99, 100, 100, 101, 103, 103, 103, 129, 130}) add_element(day);
  const std::vector<std::uint32_t> counts = review_forecast(30);
  ASSERT_EQ(counts.size(), 30u);
  std::vector<std::uint32_t> expected(30);
  expected[0] = 4;
  expected[1] = 1;
  expected[3] = 3;
  expected[29] = 1;  // day 130 lies beyond the window
  EXPECT_EQ(counts, expected);
  // Today's figure must equal the engine's due count, so both treat overdue elements the same way.
  EXPECT_EQ(counts[0], count_due(0, nullptr));
}

TEST_F(forecast_test, DaysPastTheLastDayNumberAreCountedAsTheEngineCountsThem) {
  start_ahead(3);
  const std::uint16_t today = get_today();
  ASSERT_EQ(today, 65534) << "noon, 2.6 days before the start";
  // Day numbers wrap from 65535 to 0, so 65535, both zeros, 1 and 2 fall after today, while 65000
  // is overdue and counts with 65534.
  for (const std::uint16_t day : {65000, 65534, 65535, 0, 0, 1, 2}) add_element(day);
  const std::vector<std::uint32_t> counts = review_forecast(10);
  EXPECT_EQ(counts[0], count_due(0, nullptr));
  for (std::size_t offset = 1; offset < counts.size(); ++offset) {
    const auto day = static_cast<std::uint16_t>(today + offset);
    // Each later day is compared with getReviewsForDay for the wrapped day number.
    EXPECT_EQ(counts[offset], getReviewsForDay(day, today)) << "offset " << offset;
  }
  EXPECT_EQ(std::accumulate(counts.begin() + 1, counts.end(), 0u), 5u);  // all but today's two
}

TEST_F(forecast_test, KeepsTheNumberOfDaysSaneAndAnEmptyListAtZero) {
  set_today(5);
  struct case_t {
    int asked;
    std::size_t given;
  };
  for (const case_t c :
       {case_t{-4, 1}, {0, 1}, {1, 1}, {30, 30}, {366, 366}, {367, 366}, {1000000, 366}}) {
    const std::vector<std::uint32_t> counts = review_forecast(c.asked);
    EXPECT_EQ(counts.size(), c.given) << c.asked;
    EXPECT_EQ(std::accumulate(counts.begin(), counts.end(), 0u), 0u) << c.asked;
  }
}

TEST_F(forecast_test, DatesFollowTheCalendarAcrossMonthsYearsAndDaylightTime) {
  clock.set_local(2007, 1, 10, 2, 0, 0);  // before 03:30: day 0 still starts on the 10th
  const auto start = static_cast<time_value>(clock.now());
  struct case_t {
    int day;
    const char* date;
  };
  // The rows cross month and year ends, the leap day of 2008, and late March and late October, so
  // adding fixed 24-hour steps to the start time would drift across a daylight change.
  for (const case_t c : {case_t{0, "2007-01-10"},
                         {21, "2007-01-31"},
                         {22, "2007-02-01"},
                         {50, "2007-03-01"},
                         {74, "2007-03-25"},
                         {75, "2007-03-26"},
                         {289, "2007-10-26"},
                         {355, "2007-12-31"},
                         {356, "2008-01-01"},
                         {415, "2008-02-29"}}) {
    EXPECT_EQ(day_date(start, c.day), c.date) << c.day;
  }
  // Day 45 from day 0 on 2007-01-10 is 2007-02-24, and six days later is 2007-03-02 because
  // February 2007 has 28 days.
  set_today(45);
  EXPECT_EQ(forecast_date(0), "2007-02-24");
  EXPECT_EQ(forecast_date(6), "2007-03-02");
}

}  // namespace
}  // namespace mnemara
