// The reviews due on each of the coming days, for the load ahead.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "calendar/calendar.h"

namespace mnemara {

constexpr int forecast_default_days = 30;
constexpr int forecast_max_days = 366;

// Reviews due on today + offset for offsets 0 to days - 1, counted as
// getReviewsForDay counts them; offset 0 also holds the overdue ones, as a
// review would show them today. days is kept within 1..forecast_max_days.
// A closed database has no elements: zeros.
std::vector<std::uint32_t> review_forecast(int days);

// "YYYY-MM-DD": the local date on which day number `day` of a database
// started at `start` begins (at 03:30).
std::string day_date(time_value start, int day);

// The date of today + offset in the open database.
std::string forecast_date(int offset);

}  // namespace mnemara
