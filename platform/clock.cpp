/*
 * Takes the current UTC second from a test hook when one is set, else from the realtime clock, and
 * breaks seconds down into local calendar fields; local_wall_clock chains the two.
 */
#include "platform/clock.h"

#include <climits>
#include <ctime>
#include <utility>

namespace mnemara::platform {
namespace {
std::function<std::int64_t()> clock_hook;
}  // namespace

void set_clock_hook(std::function<std::int64_t()> now_utc_seconds) {
  clock_hook = std::move(now_utc_seconds);
}

std::int64_t utc_seconds_now() {
  if (clock_hook) return clock_hook();
  timespec now;
  if (clock_gettime(CLOCK_REALTIME, &now) == 0) return now.tv_sec;
  return std::time(nullptr);
}

wall_clock_fields local_fields_of(std::int64_t utc_seconds) {
  // localtime_r need not look at TZ again; tzset makes a changed TZ count.
  tzset();
  const std::time_t instant = static_cast<std::time_t>(utc_seconds);
  std::tm fields{};
  // All-zero fields when the conversion fails or the year plus 1900 would overflow int.
  if (localtime_r(&instant, &fields) == nullptr || fields.tm_year > INT_MAX - 1900) return {};
  return {fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday,
          fields.tm_hour,        fields.tm_min,     fields.tm_sec};
}

wall_clock_fields local_wall_clock() { return local_fields_of(utc_seconds_now()); }

}  // namespace mnemara::platform
