// Today's day number in the open database.
#pragma once

#include <cstdint>

#include "calendar/calendar.h"

namespace mnemara {

// Day number of t (0 = now) counted from the database's time_of_start.
std::uint16_t get_today(time_value t = 0);

}  // namespace mnemara
