// What follows when the Settings dialog has stored new values in the
// settings record: the review screen reads them, and a lower soft limit cuts
// today's load at once.
#pragma once

#include <cstdint>

#include "app/program_start.h"
#include "session/learning_session.h"
#include "session/review_screen.h"
#include "settings/settings_record.h"

namespace mnemara::app {

// Whether today's load must be cut to the new limit: a limit was set where
// there was none, or it was lowered. Raising or removing it never postpones.
bool soft_limit_needs_reduction(std::int32_t before, std::int32_t after);

// After the dialog, whether it stored anything or not (s then holds what it
// held). A cut before the start-up work is that work's own, done at once;
// the counts on screen follow the cut.
void apply_changed_settings(const settings& s, std::int32_t softlimit_before,
                            learning_session& session, review_screen& screen, program_start& start);

}  // namespace mnemara::app
