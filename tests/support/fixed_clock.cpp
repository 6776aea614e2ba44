/*
 * Pins the process time zone and the platform clock for a test's lifetime. The constructor saves
 * TZ, installs the rule and hooks the clock to return now_, and the destructor restores both.
 * set_local turns a wall-clock time in the pinned zone into UTC seconds.
 */
#include "tests/support/fixed_clock.h"

#include <cstdlib>
#include <ctime>

#include "calendar/calendar.h"
#include "platform/clock.h"

namespace mnemara::testing {

fixed_clock::fixed_clock(const std::string& tz_rule, std::int64_t utc_now) : now_(utc_now) {
  const char* old = std::getenv("TZ");
  had_tz_ = old != nullptr;
  // Records whether TZ was set at all, so an unset variable is unset again rather than restored as
  // empty.
  if (had_tz_) saved_tz_ = old;
  setenv("TZ", tz_rule.c_str(), 1);
  tzset();
  // After every TZ change, tzset makes the C library reread it, and the program's own time-zone
  // cache is reset too.
  reset_time_zone_cache();
  platform::set_clock_hook([this] { return now_; });
}

fixed_clock::~fixed_clock() {
  platform::set_clock_hook({});
  if (had_tz_) {
    setenv("TZ", saved_tz_.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
  reset_time_zone_cache();
}

void fixed_clock::set_local(int year, int month, int day, int hour, int minute, int second) {
  calendar_time r;
  // Follows struct tm conventions: years count from 1900 and months from 0.
  r.year = year - 1900;
  r.mon = month - 1;
  r.mday = day;
  r.hour = hour;
  r.min = minute;
  r.sec = second;
  now_ = make_time(r);
}

}  // namespace mnemara::testing
