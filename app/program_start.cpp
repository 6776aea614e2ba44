/*
 * Starts the prediction engine once, then cuts today's load when the soft limit is positive.
 */
#include "app/program_start.h"

namespace mnemara::app {

void program_start::finish() {
  if (finished_) return;
  finished_ = true;
  session_.start_prediction_engine();
  if (settings_.softlimit > 0)
    session_.limit_today_load(static_cast<std::uint32_t>(settings_.softlimit));
}

}  // namespace mnemara::app
