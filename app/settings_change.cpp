/*
 * Passes new settings to the screen and, when the soft limit was set or lowered, cuts today's
 * load.
 */
#include "app/settings_change.h"

namespace mnemara::app {

bool soft_limit_needs_reduction(std::int32_t before, std::int32_t after) {
  // For example, 50 to 30 cuts; 30 to 50 or 30 to 0 does not.
  return after > 0 && (before == 0 || before > after);
}

void apply_changed_settings(const settings& s, std::int32_t softlimit_before,
                            learning_session& session, review_screen& screen,
                            program_start& start) {
  screen.use_settings(review_screen_settings_of(s));
  if (!soft_limit_needs_reduction(softlimit_before, s.softlimit)) return;
  if (start.finished())
    session.limit_today_load(static_cast<std::uint32_t>(s.softlimit));
  else
    start.finish();
  screen.counts_changed();
}

}  // namespace mnemara::app
