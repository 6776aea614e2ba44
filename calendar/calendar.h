// Time values, local time under this system's daylight-saving rules, and the
// day numbers every review date is counted in.
#pragma once

#include <cstdint>
#include <string>

#include "platform/clock.h"
#include "platform/timezone.h"

// Zero switches every daylight-saving rule off. Exported by name.
extern "C" int g_bUseDST;

namespace mnemara {

// Seconds since 1970-01-01 00:00:00 UTC.
using time_value = std::int32_t;

// Local calendar fields; only these nine exist.
struct calendar_time {
  std::int32_t sec = 0;    // 0-59
  std::int32_t min = 0;    // 0-59
  std::int32_t hour = 0;   // 0-23
  std::int32_t mday = 0;   // 1-31
  std::int32_t mon = 0;    // 0-11
  std::int32_t year = 0;   // years since 1900
  std::int32_t wday = 0;   // 0 = Sunday
  std::int32_t yday = 0;   // 0-365
  std::int32_t isdst = 0;  // daylight flag
};

// The current instant, derived from the local wall clock through this
// calendar's own zone rules.
time_value time_now();

// The time value of the local date and time the system's clock gives, taken
// through this calendar's own zone rules.
time_value time_of_local_fields(const platform::wall_clock_fields& local);

// Local calendar fields of t; the daylight flag is always 0.
calendar_time local_time(time_value t);

// Time value of local fields r; stores the computed day of year into r.
time_value make_time(calendar_time& r);

// 1 when daylight time applies to local time r, else 0.
int is_dst(const calendar_time& r);

// "Sun Jan 07 09:05:03 2007\r\n": 26 characters of local time.
std::string time_text(time_value t);

// Day number of t counted from 03:30 local time on the date of start;
// t = 0 stands for now.
std::uint16_t day_number(time_value start, time_value t);

// Forgets the cached zone description, so the next need reads it again.
// Tests call it after they change TZ.
void reset_time_zone_cache();

}  // namespace mnemara
