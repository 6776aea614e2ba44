// File > Import from file..., once the file is chosen: the items go in
// (into the settings' category for new items where the file names none),
// the warnings to error.log, and the idle screen shows the import's line.
#pragma once

#include <string>

#include "session/learning_session.h"
#include "session/review_screen.h"
#include "settings/settings_record.h"

namespace mnemara::app {

void import_chosen_file(learning_session& session, review_screen& screen, const settings& s,
                        const std::string& file);

}  // namespace mnemara::app
