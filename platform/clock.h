// The local wall clock, with a hook that lets tests fix "now".
#pragma once

#include <cstdint>
#include <functional>

namespace mnemara::platform {

// Local date and time as the system breaks the clock down in its own zone.
struct wall_clock_fields {
  int year = 0;    // e.g. 2007
  int month = 0;   // 1-12
  int day = 0;     // 1-31
  int hour = 0;    // 0-23
  int minute = 0;  // 0-59
  int second = 0;  // 0-59
};

// Reads the system clock (or the hook) and breaks it down with the system's
// local time zone ($TZ or /etc/localtime).
wall_clock_fields local_wall_clock();

// Seconds since 1970-01-01 00:00:00 UTC, from the system clock or the hook.
std::int64_t utc_seconds_now();

// Breaks a UTC instant down with the system's local time zone.
wall_clock_fields local_fields_of(std::int64_t utc_seconds);

// Tests fix "now" with a function that returns UTC seconds; an empty
// function returns to the system clock.
void set_clock_hook(std::function<std::int64_t()> now_utc_seconds);

}  // namespace mnemara::platform
