/*
 * Turns a review state into the item's message: message_of picks an English and Polish pair by
 * state, and item_text formats the chosen text with the state as its %d argument.
 */
#include "today/item_text.h"

#include <cstdio>

#include "today/review_state.h"

namespace mnemara::today {
namespace {

// States 0 and 1 and the four negative codes have fixed messages; every other value, such as a
// count of 2 or more, takes the %d format.
bilingual_text message_of(int state) {
  switch (state) {
    case 0:
      return {"Mnemara: no reviews for today.", "Mnemara: brak powtórek na dziś."};
    case 1:
      return {"Mnemara: one review for today.", "Mnemara: jedna powtórka na dziś"};
    case no_database:
      return {"Mnemara: no database.", "Mnemara: brak bazy nauki."};
    case other_version:
      return {"Mnemara: please upgrade the plugin.", "Mnemara: proszę zaaktualizować plugin."};
    case damaged_file:
      return {"Mnemara: database corrupted?", "Mnemara: baza nauki uszkodzona?"};
    case database_locked:
      return {"Mnemara: database locked.", "Mnemara: baza nauki zablokowana."};
    default:
      return {"Mnemara: reviews for today: %d", "Mnemara: powtórek na dziś: %d"};
  }
}

}  // namespace

std::string item_text(int state, text_language language) {
  // snprintf truncates anything past 96 bytes instead of writing beyond the buffer.
  char text[96];
  // Messages without %d simply ignore the extra state argument.
  std::snprintf(text, sizeof text, in_language(message_of(state), language), state);
  return text;
}

}  // namespace mnemara::today
