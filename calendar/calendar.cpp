#include "calendar/calendar.h"

#include <array>
#include <cstdio>
#include <optional>

#include "platform/clock.h"

extern "C" {
__attribute__((visibility("default"))) int g_bUseDST = 1;
}

namespace mnemara {
namespace {

constexpr std::int64_t seconds_per_day = 86400;
constexpr std::int64_t ms_per_day = seconds_per_day * 1000;

constexpr std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  return a / b - (a % b != 0 && (a < 0) != (b < 0));
}
constexpr std::int64_t floor_mod(std::int64_t a, std::int64_t b) { return a - floor_div(a, b) * b; }

// Days since 1970-01-01 of a proleptic Gregorian date (month 1-12; the day
// may lie outside the month).
constexpr std::int64_t days_from_civil(std::int64_t year, std::int64_t month, std::int64_t day) {
  year -= month <= 2;
  const std::int64_t era = floor_div(year, 400);
  const std::int64_t year_of_era = year - era * 400;
  const std::int64_t day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const std::int64_t day_of_era =
      year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

struct civil_date {
  std::int64_t year;
  std::int64_t month;  // 1-12
  std::int64_t day;
};

constexpr civil_date civil_from_days(std::int64_t days) {
  days += 719468;
  const std::int64_t era = floor_div(days, 146097);
  const std::int64_t day_of_era = days - era * 146097;
  const std::int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const std::int64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const std::int64_t shifted_month = (5 * day_of_year + 2) / 153;
  const std::int64_t month = shifted_month < 10 ? shifted_month + 3 : shifted_month - 9;
  return {year_of_era + era * 400 + (month <= 2), month,
          day_of_year - (153 * shifted_month + 2) / 5 + 1};
}

static_assert(days_from_civil(1970, 1, 1) == 0);
static_assert(civil_from_days(13514).year == 2007 && civil_from_days(13514).day == 1);

// 1970-01-01 was a Thursday.
std::int32_t weekday_of(std::int64_t days) {
  return static_cast<std::int32_t>(floor_mod(days + 4, 7));
}

// Calendar fields of an instant taken as UTC; the daylight flag stays 0.
calendar_time fields_of(std::int64_t seconds) {
  const std::int64_t days = floor_div(seconds, seconds_per_day);
  const std::int64_t second_of_day = seconds - days * seconds_per_day;
  const civil_date date = civil_from_days(days);
  calendar_time r;
  r.sec = static_cast<std::int32_t>(second_of_day % 60);
  r.min = static_cast<std::int32_t>(second_of_day / 60 % 60);
  r.hour = static_cast<std::int32_t>(second_of_day / 3600);
  r.mday = static_cast<std::int32_t>(date.day);
  r.mon = static_cast<std::int32_t>(date.month - 1);
  r.year = static_cast<std::int32_t>(date.year - 1900);
  r.wday = weekday_of(days);
  r.yday = static_cast<std::int32_t>(days - days_from_civil(date.year, 1, 1));
  return r;
}

std::optional<platform::time_zone_description> cached_zone;

// Read on first need; while the system cannot supply it, asked again each
// time.
const platform::time_zone_description* time_zone() {
  if (!cached_zone) cached_zone = platform::system_time_zone();
  return cached_zone ? &*cached_zone : nullptr;
}

struct offsets {
  std::int64_t standard;  // S: local standard time = UTC - S
  std::int64_t daylight;  // D: local daylight time = local standard time - D
};

// Without a zone description we count as UTC, as the C library does when it
// finds no zone.
offsets tz_offsets() {
  const platform::time_zone_description* zone = time_zone();
  if (zone == nullptr) return {0, 0};
  offsets o{std::int64_t{zone->bias} * 60, 0};
  if (zone->standard_date.month != 0) o.standard += std::int64_t{zone->standard_bias} * 60;
  if (zone->daylight_date.month != 0 && zone->daylight_bias != 0) {
    o.daylight = (std::int64_t{zone->daylight_bias} - zone->standard_bias) * 60;
  }
  return o;
}

// A zone without a transition (month 0) has no daylight time; guarding the
// other fields keeps the day tables from being indexed out of range.
bool is_day_in_month(const platform::transition_rule& rule) {
  return rule.year == 0 && rule.month >= 1 && rule.month <= 12 && rule.day >= 1 && rule.day <= 5 &&
         rule.day_of_week <= 6;
}

// Day of year (0-based) of the last day of each month; entry 0 is the day
// before 1 January.
constexpr std::array<std::int64_t, 13> common_year_days{-1,  30,  58,  89,  119, 150, 180,
                                                        211, 242, 272, 303, 333, 364};
constexpr std::array<std::int64_t, 13> leap_year_days{-1,  30,  59,  90,  120, 151, 181,
                                                      212, 243, 273, 304, 334, 365};

struct transition_point {
  std::int64_t day;  // day of year
  std::int64_t ms;   // millisecond of the day, in standard time
};

enum class transition { start, end };

transition_point dst_transition(transition which, std::int64_t year,
                                const platform::transition_rule& rule, std::int64_t daylight) {
  const auto& table = year % 4 == 0 ? leap_year_days : common_year_days;
  const std::int64_t first = table[rule.month - 1] + 1;
  const std::int64_t weekday_of_first =
      floor_mod(first + 365 * year + floor_div(year - 1, 4) - 25563, 7);
  std::int64_t day = first + 7 * rule.day + rule.day_of_week - weekday_of_first;
  if (weekday_of_first <= rule.day_of_week) day -= 7;
  if (rule.day == 5 && day > table[rule.month]) day -= 7;

  std::int64_t seconds = (rule.hour * 60 + rule.minute) * 60 + rule.second;
  // The end is given in daylight time; comparisons are made in standard time.
  if (which == transition::end) seconds += daylight;
  const std::int64_t ms = seconds * 1000 + rule.milliseconds;
  // A change within |D| of midnight (or at 24:00) falls on the neighbouring
  // day: move the day of year with the millisecond so the instant stays the
  // same.
  const std::int64_t day_shift = floor_div(ms, ms_per_day);
  return {day + day_shift, ms - day_shift * ms_per_day};
}

}  // namespace

int is_dst(const calendar_time& r) {
  if (g_bUseDST == 0) return 0;
  const platform::time_zone_description* zone = time_zone();
  if (zone == nullptr || !is_day_in_month(zone->daylight_date) ||
      !is_day_in_month(zone->standard_date)) {
    return 0;
  }
  const std::int64_t daylight = tz_offsets().daylight;
  const transition_point start =
      dst_transition(transition::start, r.year, zone->daylight_date, daylight);
  const transition_point end =
      dst_transition(transition::end, r.year, zone->standard_date, daylight);

  const std::int64_t day = r.yday;
  if (day != start.day && day != end.day) {
    if (start.day < end.day) return day > start.day && day < end.day ? 1 : 0;
    return day > start.day || day < end.day ? 1 : 0;
  }
  const std::int64_t ms =
      (std::int64_t{r.sec} + 60 * std::int64_t{r.min} + 3600 * std::int64_t{r.hour}) * 1000;
  if (day == start.day) return ms >= start.ms ? 1 : 0;
  return ms < end.ms ? 1 : 0;
}

// Fields out of range are not normalised one by one: the month carries into
// the year and the rest count on linearly, without any error.
time_value make_time(calendar_time& r) {
  const std::int64_t year = 1900 + std::int64_t{r.year} + floor_div(r.mon, 12);
  const std::int64_t days = days_from_civil(year, floor_mod(r.mon, 12) + 1, r.mday);
  const std::int64_t second_of_day = std::int64_t{r.hour} * 3600 + std::int64_t{r.min} * 60 + r.sec;
  r.yday = static_cast<std::int32_t>(
      ((days - days_from_civil(year, 1, 1)) * seconds_per_day + second_of_day) / seconds_per_day);

  const offsets o = tz_offsets();
  std::int64_t t = days * seconds_per_day + second_of_day + o.standard;
  if (is_dst(r) == 1) t += o.daylight;
  return static_cast<time_value>(t);
}

// Our own arithmetic covers every 32-bit time value, so the breakdown cannot
// fail here.
calendar_time local_time(time_value t) {
  const offsets o = tz_offsets();
  calendar_time r = fields_of(std::int64_t{t} - o.standard);
  if (is_dst(r) == 1) r = fields_of(std::int64_t{t} - o.standard - o.daylight);
  return r;
}

time_value time_now() { return time_of_local_fields(platform::local_wall_clock()); }

time_value time_of_local_fields(const platform::wall_clock_fields& now) {
  calendar_time r;
  r.sec = now.second;
  r.min = now.minute;
  r.hour = now.hour;
  r.mday = now.day;
  r.mon = now.month - 1;
  r.year = now.year - 1900;
  r.wday = weekday_of(days_from_civil(now.year, now.month, now.day));
  return make_time(r);
}

std::uint16_t day_number(time_value start, time_value t) {
  calendar_time day_start = local_time(start);
  day_start.hour = 3;
  day_start.min = 30;
  day_start.sec = 0;
  const time_value t0 = make_time(day_start);
  if (t == 0) t = time_now();
  return static_cast<std::uint16_t>((std::int64_t{t} - t0) / seconds_per_day);
}

std::string time_text(time_value t) {
  static constexpr char weekdays[] = "Sun Mon Tue Wed Thu Fri Sat ";
  static constexpr char months[] = "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec ";
  const calendar_time r = local_time(t);
  std::string text(weekdays + 4 * r.wday, 4);
  text.append(months + 4 * r.mon, 4);
  char rest[80];
  std::snprintf(rest, sizeof rest, "%02d %02d:%02d:%02d %04d\r\n", r.mday, r.hour, r.min, r.sec,
                r.year + 1900);
  return text + rest;
}

void reset_time_zone_cache() { cached_zone.reset(); }

}  // namespace mnemara
