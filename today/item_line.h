// The item's line as it stands now: the data directory from the settings,
// its review state, and the message in the user's language.
#pragma once

#include <string>

namespace mnemara::today {

struct item_line {
  int state = 0;
  std::string text;
};

// Reads the settings and the data directory afresh.
item_line current_item_line();

}  // namespace mnemara::today
