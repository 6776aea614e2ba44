/*
 * Turns a package collection's day numbers and times into local dates, and local dates into our
 * day numbers. The constructor clamps the creation time and fixes its date once, in the zone
 * offset() picks. date_of_day and date_at then count on from that date or, under scheduler 1
 * without a creation offset, from the creation time in whole 86,400 s periods.
 */
#include "import/collection_days.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "calendar/calendar.h"

namespace mnemara {
namespace {

using std::chrono::days;
using std::chrono::sys_days;
using std::chrono::year_month_day;

constexpr std::int64_t seconds_a_day = 86400;
constexpr std::int64_t seconds_an_hour = 3600;

std::int64_t floor_div(std::int64_t value, std::int64_t by) {
  // Rounds toward minus infinity for a positive `by`: floor_div(-1, 86400) is -1 where plain
  // division gives 0, so a time before midnight falls on the day before.
  return value >= 0 ? value / by : -((-value + by - 1) / by);
}

struct local_moment {
  year_month_day date;
  int hour = 0;
};

// Times and days from a damaged collection stay within what our time
// values hold.
std::int64_t time_within_range(std::int64_t t) {
  return std::clamp<std::int64_t>(t, 0, std::numeric_limits<time_value>::max());
}

std::int64_t day_within_range(std::int64_t day) {
  // Keeps day * 86,400 s and the date arithmetic far inside int64 and the calendar's range.
  return std::clamp<std::int64_t>(day, -100'000, 100'000);
}

// Time `t` on a clock `minutes_west` behind UTC, or on this system's.
local_moment moment_at(std::int64_t t, std::optional<int> minutes_west) {
  if (minutes_west) {
    // With `minutes_west` 120, t = 90,000 s becomes 82,800 s: day 0, hour 23.
    const std::int64_t local = t - std::int64_t{*minutes_west} * 60;
    const std::int64_t day = floor_div(local, seconds_a_day);
    return {year_month_day{sys_days{days{day}}},
            static_cast<int>((local - day * seconds_a_day) / seconds_an_hour)};
  }
  const calendar_time r = local_time(static_cast<time_value>(time_within_range(t)));
  return {year_month_day{std::chrono::year{r.year + 1900},
                         std::chrono::month{static_cast<unsigned>(r.mon + 1)},
                         std::chrono::day{static_cast<unsigned>(r.mday)}},
          r.hour};
}

year_month_day plus_days(year_month_day date, std::int64_t n) {
  return year_month_day{sys_days{date} + days{n}};
}

}  // namespace

collection_days::collection_days(const package_rules& rules, std::int64_t created,
                                 std::int64_t our_start)
    : rules_(rules),
      created_(time_within_range(created)),
      created_date_(moment_at(created_, offset()).date),
      our_start_date_(moment_at(time_within_range(our_start), std::nullopt).date) {}

std::optional<int> collection_days::offset() const {
  return rules_.creation_offset ? rules_.creation_offset : rules_.local_offset;
}

year_month_day collection_days::date_of_day(std::int64_t day) const {
  day = day_within_range(day);
  if (rules_.scheduler == 1 && !rules_.creation_offset) {
    // The date its middle falls on: the start moves by an hour with
    // daylight saving, and the creation time need not be at the rollover.
    return moment_at(created_ + day * seconds_a_day + seconds_a_day / 2, offset()).date;
  }
  // Otherwise dates are counted on from the creation date: day 3 of a collection made on the 10th
  // is the 13th.
  return year_month_day{created_date_ + days{day}};
}

year_month_day collection_days::date_at(std::int64_t t) const {
  t = time_within_range(t);
  // Under scheduler 1, a time 90,000 s after creation is in day 1, and date_of_day gives that
  // day's date.
  if (rules_.scheduler == 1 && !rules_.creation_offset)
    return date_of_day(floor_div(t - created_, seconds_a_day));
  const local_moment now = moment_at(t, std::nullopt);
  // The hour is read on this system's clock: with rollover 4, 02:00 on the 10th still belongs to
  // the 9th.
  return now.hour < rules_.rollover ? plus_days(now.date, -1) : now.date;
}

std::int64_t collection_days::our_day(year_month_day date) const {
  return std::max<std::int64_t>(0, (sys_days{date} - our_start_date_).count());
}

}  // namespace mnemara
