// The line the today item shows for a review state.
#pragma once

#include <string>

namespace mnemara::today {

// The English or the Polish message of a state (a count, or one of the
// codes of review_state.h).
std::string item_text(int state, bool polish);

}  // namespace mnemara::today
