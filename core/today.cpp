/*
 * Gives the day number of time t, counted from the open database's time_of_start.
 */
#include "core/today.h"

#include "core/database.h"

namespace mnemara {

std::uint16_t get_today(time_value t) {
  return day_number(static_cast<time_value>(db.time_of_start), t);
}

}  // namespace mnemara
