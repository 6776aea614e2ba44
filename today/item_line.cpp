/*
 * Builds the item's line from the data directory in the settings: review_state gives the state,
 * and item_text turns it into a message in the system language. A locked database can be replaced
 * by the count the running learning program answers.
 */
#include "today/item_line.h"

#include "instance/channel.h"
#include "platform/bilingual_text.h"
#include "settings/settings.h"
#include "settings/settings_text.h"
#include "today/item_text.h"
#include "today/review_state.h"

namespace mnemara::today {
namespace {

// A data directory too long for a path cannot hold the database.
int state_of_settings_dir() {
  const auto data_dir = path_utf8(load_data_dir());
  // When path_utf8 gives no path, the state is no_database and the disk is never touched.
  return data_dir ? review_state(path_without_slash(*data_dir)) : no_database;
}

}  // namespace

item_line current_item_line() {
  const int state = state_of_settings_dir();
  return {state, item_text(state, system_text_language())};
}

item_line running_program_line(int count) {
  return {count, item_text(count, system_text_language())};
}

item_line current_item_line_asking_running_program() {
  item_line line = current_item_line();
  // Only a locked state is replaced, and only when an answer came; otherwise the locked line
  // stays.
  if (line.state == database_locked) {
    if (const auto count = ask_running_due_count()) line = running_program_line(*count);
  }
  return line;
}

}  // namespace mnemara::today
