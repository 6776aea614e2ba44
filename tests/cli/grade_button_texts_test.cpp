// The terminal's grade buttons carry the interval each grade gives, as the
// window's do, only when the whole row fits the terminal.
#include <gtest/gtest.h>

#include <string>

#include "cli/curses_review_view.h"

namespace mnemara::cli {
namespace {

TEST(grade_button_texts, IntervalsOnlyWhenTheWholeRowFits) {
  grade_labels labels;
  const char* intervals[] = {"today", "1d", "3d", "12d", "3mo", "1.5y"};
  for (std::size_t g = 0; g < grade_count; ++g) labels[g] = {intervals[g], "meaning"};
  // A margin of one, then "[ 0 today ] [ 1 1d ] ... [ 5 1.5y ] ", each
  // button with a space after it: 62 columns, plus what the others take.
  const struct {
    int columns;
    int others;
    bool with_intervals;
  } cases[] = {
      {80, 0, true}, {62, 0, true}, {61, 0, false}, {81, 20, false}, {82, 20, true}, {20, 0, false},
  };
  for (const auto& c : cases) {
    const auto texts = grade_button_texts(labels, c.columns, c.others);
    EXPECT_EQ(texts[0], c.with_intervals ? "0 today" : "0") << c.columns << " " << c.others;
    EXPECT_EQ(texts[5], c.with_intervals ? "5 1.5y" : "5") << c.columns << " " << c.others;
  }
  // Before any preview (no labels yet) the digits alone.
  EXPECT_EQ(grade_button_texts(grade_labels{}, 80, 0)[3], "3");
}

}  // namespace
}  // namespace mnemara::cli
