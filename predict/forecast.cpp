#include "predict/forecast.h"

#include <algorithm>
#include <cstdio>

#include "core/database.h"
#include "core/element_list.h"
#include "core/today.h"

namespace mnemara {

std::vector<std::uint32_t> review_forecast(int days) {
  std::vector<std::uint32_t> counts(
      static_cast<std::size_t>(std::clamp(days, 1, forecast_max_days)));
  const std::uint16_t today = get_today();
  // One walk over the sorted list: each day continues where the last ended.
  element* cursor = db.element_list;
  counts[0] = count_in_range(0, today, cursor);
  for (std::size_t offset = 1; offset < counts.size(); ++offset) {
    const auto day = static_cast<std::uint16_t>(today + offset);
    // Past the last day number the days start again from the list's head.
    if (day == 0) cursor = db.element_list;
    counts[offset] = count_in_range(day, day, cursor);
  }
  return counts;
}

std::string day_date(time_value start, int day) {
  // Noon keeps a daylight-saving change from moving the date.
  calendar_time r = local_time(start);
  r.hour = 12;
  r.min = 0;
  r.sec = 0;
  r.mday += day;
  const calendar_time date = local_time(make_time(r));
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year + 1900, date.mon + 1, date.mday);
  return text;
}

std::string forecast_date(int offset) {
  const auto start = static_cast<time_value>(db.time_of_start);
  return day_date(start, get_today() + offset);
}

}  // namespace mnemara
