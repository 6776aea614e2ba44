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

// The line for a count the running learning program gave for its locked
// database.
item_line running_program_line(int count);

// current_item_line, but a locked database shows the count the running
// learning program answers, when it answers in time (this waits up to
// that long: never call it while painting).
item_line current_item_line_asking_running_program();

}  // namespace mnemara::today
