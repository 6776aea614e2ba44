// The line the today item shows for a review state.
#pragma once

#include <string>

#include "platform/bilingual_text.h"

namespace mnemara::today {

// The message of a state (a count, or one of the codes of review_state.h).
std::string item_text(int state, text_language language);

}  // namespace mnemara::today
