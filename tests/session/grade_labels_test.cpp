#include "session/grade_labels.h"

#include <gtest/gtest.h>

#include "session/review_messages.h"
#include "tests/session/review_screen_fixture.h"

namespace mnemara {
namespace {

struct interval_case {
  std::uint16_t days;
  const char* english;
  const char* polish;
};

TEST(grade_labels, IntervalsAreShortInBothLanguages) {
  const interval_case cases[] = {
      {0, "today", "dziś"},      {1, "1d", "1 d"},       {12, "12d", "12 d"},
      {59, "59d", "59 d"},       {60, "2mo", "2 mies."}, {91, "3mo", "3 mies."},
      {729, "24mo", "24 mies."}, {730, "2y", "2 r."},    {913, "2.5y", "2,5 r."},
      {2047, "5.6y", "5,6 r."},
  };
  for (const interval_case& c : cases) {
    EXPECT_EQ(interval_text(c.days, text_language::english), c.english) << c.days;
    EXPECT_EQ(interval_text(c.days, text_language::polish), c.polish) << c.days;
  }
}

class grade_labels_test : public testing::review_screen_fixture {};

// Revealing the answer, and starting to add items, offers the grades with
// what each will schedule and what it means, in the session's language.
TEST_F(grade_labels_test, TheGradesComeWithTheirPreviewAndMeaning) {
  for (const text_language language : {text_language::english, text_language::polish}) {
    testing::reset_database();
    create_root_category();
    add_due("q", "a");
    open(language);
    screen->start_review(review_mode::scheduled, false);
    EXPECT_EQ(view.labels, grade_labels{}) << "nothing before the answer";
    reveal();
    const grade_intervals intervals = session->grade_intervals_now();
    for (std::size_t g = 0; g < grade_count; ++g) {
      EXPECT_EQ(view.labels[g].interval, interval_text(intervals[g], language)) << g;
      EXPECT_EQ(view.labels[g].meaning, in_language(review_text::grade_meanings[g], language));
    }
    screen->stop();
    view.labels = {};
    screen->start_adding(false);
    EXPECT_NE(view.labels[5].interval, "") << "adding";
    close();
  }
}

}  // namespace
}  // namespace mnemara
