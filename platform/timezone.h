// The time-zone description the calendar's daylight-saving rules work from,
// taken from the POSIX TZ rule of this system.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace mnemara::platform {

// One transition rule. In day-in-month form (year 0): month 1-12, day = week
// of the month 1-5 (5 = the last such weekday), day_of_week 0 = Sunday, and
// the wall time of the change. month 0 means the zone has no such transition.
struct transition_rule {
  std::uint16_t year = 0;
  std::uint16_t month = 0;
  std::uint16_t day_of_week = 0;
  std::uint16_t day = 0;
  std::uint16_t hour = 0;
  std::uint16_t minute = 0;
  std::uint16_t second = 0;
  std::uint16_t milliseconds = 0;
};

// Biases in minutes, UTC = local + bias.
struct time_zone_description {
  std::int32_t bias = 0;
  std::int32_t standard_bias = 0;
  std::int32_t daylight_bias = 0;
  transition_rule standard_date;  // end of daylight time
  transition_rule daylight_date;  // start of daylight time
};

// Parses a POSIX TZ rule such as "CET-1CEST,M3.5.0,M10.5.0/3". Only the
// Mm.w.d form of the transition dates is mapped; any other form yields a zone
// without daylight rule. Returns nothing when the text is not a rule.
std::optional<time_zone_description> parse_tz_rule(std::string_view rule);

// The description of this system's zone: $TZ when it is a rule, else the rule
// in the footer of the zone file that $TZ names or /etc/localtime is. Nothing
// when no zone can be read.
std::optional<time_zone_description> system_time_zone();

}  // namespace mnemara::platform
