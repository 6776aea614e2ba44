/*
 * Checks item_text for counts and for the special states, in English and in Polish, case by case
 * from a table.
 */
#include "today/item_text.h"

#include <gtest/gtest.h>

#include "today/review_state.h"

namespace mnemara::today {
namespace {

TEST(ItemText, EveryStateHasItsEnglishAndPolishLine) {
  struct text_case {
    int state;
    const char* english;
    const char* polish;
  };
  const text_case cases[] = {
      {0, "Mnemara: no reviews for today.", "Mnemara: brak powtórek na dziś."},
      // The Polish line for one review has no full stop.
      {1, "Mnemara: one review for today.", "Mnemara: jedna powtórka na dziś"},
      {2, "Mnemara: reviews for today: 2", "Mnemara: powtórek na dziś: 2"},
      {2147483647, "Mnemara: reviews for today: 2147483647",
       "Mnemara: powtórek na dziś: 2147483647"},
      {no_database, "Mnemara: no database.", "Mnemara: brak bazy nauki."},
      {other_version, "Mnemara: please upgrade the plugin.",
       "Mnemara: proszę zaaktualizować plugin."},
      {damaged_file, "Mnemara: database corrupted?", "Mnemara: baza nauki uszkodzona?"},
      {database_locked, "Mnemara: database locked.", "Mnemara: baza nauki zablokowana."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(item_text(c.state, text_language::english), c.english) << c.state;
    EXPECT_EQ(item_text(c.state, text_language::polish), c.polish) << c.state;
  }
}

}  // namespace
}  // namespace mnemara::today
