#include "predict/prediction.h"

#include <gtest/gtest.h>

#include "calendar/calendar.h"
#include "core/database.h"
#include "core/element_list.h"
#include "core/random.h"
#include "core/today.h"
#include "predict/case_store.h"
#include "predict/network.h"
#include "tests/support/database_fixture.h"

namespace mnemara {
namespace {

TEST(percent_diff, RelativeDifferenceInWholePercent) {
  struct case_t {
    std::uint16_t a, b;
    int percent;
  };
  for (const case_t c : {case_t{10, 0, 100},
                         {0, 0, 100},
                         {100, 97, 3},
                         {97, 100, 3},
                         {5, 5, 0},
                         {30, 10, 67},
                         {2047, 1, 100}}) {
    EXPECT_EQ(percent_diff(c.a, c.b), c.percent) << c.a << " vs " << c.b;
  }
}

TEST(adjust_between, MovesTowardTheNeighbouringAnswers) {
  struct case_t {
    std::uint16_t grade, real, x, up, down, adjusted;
  };
  const case_t cases[] = {
      {2, 0, 6, 10, 4, 6},      // ((10 + 4) / 2 + 12) * 0.33333334 = 6.33
      {5, 30, 20, 0, 0, 23},    // at most three days past what really passed
      {4, 30, 20, 25, 15, 22},  // up three days to 23, then ((25 + 15) / 2 + 46) / 3
      {3, 0, 40, 20, 10, 25},   // 40 / 4 rounds pull 40 down to 30; (15 + 60) / 3
      {0, 50, 9, 9, 0, 8},      // grade 0 stays below the answer for grade 1
      {0, 2, 9, 20, 0, 6},      // a failed item: three days down toward what passed
      {5, 0, 7, 0, 7, 8},       // grade 5 stays above the answer for grade 4
  };
  for (const case_t& c : cases) {
    EXPECT_EQ(adjust_between(c.grade, c.real, c.x, c.up, c.down), c.adjusted)
        << "grade " << c.grade << ", x " << c.x;
  }
}

TEST(feedback_target, DiscardRulesAndTargetsPerGrade) {
  struct case_t {
    std::uint16_t grade, scheduled, real;
    std::optional<std::uint16_t> target;
  };
  const case_t cases[] = {
      {0, 10, 30, std::nullopt},  // far too late to tell anything
      {0, 10, 10, 4},             // 0.4 of 10 days
      {0, 100, 102, 41},          // 2 % late is still telling: 0.4 * 102
      {0, 100, 103, std::nullopt},
      {1, 100, 103, 61},  // 3 % late: 0.6 of the midway 101
      {1, 100, 104, std::nullopt},
      {2, 100, 104, 82},  // 0.8 of 102
      {3, 100, 105, 92},  // 0.9 of 102
      {3, 100, 106, std::nullopt},
      {1, 20, 10, 6},       // early: the days that passed, 0.6 * 10
      {4, 20, 30, 25},      // always the midway
      {4, 20, 2000, 1010},  // even when very late
      {5, 20, 30, 38},      // 1.25 * 30 = 37.5
      {5, 100, 98, 123},    // 2 % early is still telling: 1.25 * 98
      {5, 100, 97, std::nullopt},
      {5, 100, 80, std::nullopt},
      {5, 10, 8, std::nullopt},  // 20 % early
      {5, 2, 2, 3},              // 1.25 * 2 = 2.5 -> 3 > 2
      {5, 4, 3, std::nullopt},
      {6, 10, 10, std::nullopt},  // no such grade
      {5, 65535, 65535, 16384},   // 81,919 taken to 16 bits, never undefined
  };
  for (const case_t& c : cases) {
    EXPECT_EQ(feedback_target(c.grade, c.scheduled, c.real), c.target)
        << "grade " << c.grade << ", " << c.real << " of " << c.scheduled << " days";
  }
}

using engine_test = testing::engine_fixture;

TEST_F(engine_test, NewElementIntervalsOfTheDefaultNetwork) {
  const std::uint16_t raw[] = {0, 0, 0, 1, 3, 4};
  for (std::uint16_t g = 0; g <= 5; ++g)
    EXPECT_EQ(ann_interval(0, 0, 0, g), raw[g]) << "grade " << g;
  EXPECT_EQ(ann_interval(10, 10, 3, 5), 49);
}

TEST_F(engine_test, FeedbackOnTheDayOfTheReviewIsDiscarded) {
  const std::uint32_t cases = case_count();
  EXPECT_EQ(feedback_to_ann(10, 10, 3, 4, 20, 0, 5), 1);
  EXPECT_EQ(feedback_to_ann(10, 10, 3, 4, 20, 30, 7), 1);
  EXPECT_EQ(case_count(), cases);
  EXPECT_EQ(last_feedback_added, 0);
  EXPECT_NE(log_text().find("ERROR: feedback_to_ann(): default case\n"), std::string::npos);
}

TEST_F(engine_test, WrongPredictionsBecomeUserCases) {
  // The network says 49 days for (10, 10, 3, 5); an item forgotten after
  // 40 days says far less would have been right.
  const std::uint32_t cases = case_count();
  EXPECT_EQ(feedback_to_ann(10, 10, 3, 5, 49, 40, 0), 0);
  EXPECT_EQ(last_feedback_added, 1);
  ASSERT_EQ(case_count(), cases + 1);
  const ann_case& added = case_at(cases);
  EXPECT_EQ(added[0], scale_days(10));
  EXPECT_EQ(added[2], encode_repetitions(3));
  EXPECT_EQ(added[3], grade_input(5));
  withdraw_last_ucase();
  EXPECT_EQ(case_count(), cases);
}

TEST_F(engine_test, SmallAnswersAreNotSpread) {
  set_today(100);
  // Grade 5 of a new element: the network says 4 days and nothing corrects
  // it, so the window 4..4 leaves it as it is.
  ASSERT_EQ(adjust_interval(0, 0, 0, 5, 4), 4);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(next_interval(0, 0, 0, 5), 4);
}

TEST_F(engine_test, PickDayPrefersLightDays) {
  set_today(10);
  for (int i = 0; i < 100; ++i) add_element(12);  // today + 2 is busy
  int busy = 0;
  for (int i = 0; i < 1000; ++i) busy += pick_day(1, 2) == 2;
  // Weights 105 for the empty day and 5 for the busy one.
  EXPECT_GT(busy, 10);
  EXPECT_LT(busy, 100);
  EXPECT_EQ(pick_day(3, 3), 3);
}

TEST_F(engine_test, PickDayCountsAWindowThatWrapsPastTheLastDay) {
  start_ahead(30);
  const std::uint16_t today = get_today();
  ASSERT_EQ(today, 65536 - 29) << "noon, 29.6 days before the start";
  // Window today + 27 .. today + 30 = days 65534, 65535, 0, 1: the two
  // wrapped days are busy.
  for (int i = 0; i < 100; ++i) {
    add_element(0);
    add_element(1);
  }
  add_element(65000);
  int wrapped = 0;
  for (int i = 0; i < 1000; ++i) wrapped += pick_day(27, 30) >= 29;
  // Weights 105, 105, 5, 5.
  EXPECT_GT(wrapped, 10);
  EXPECT_LT(wrapped, 100);
}

TEST_F(engine_test, NextIntervalAcrossTheLastDayStaysInItsWindow) {
  for (const int ahead : {30, 47}) {
    SCOPED_TRACE(ahead);
    start_ahead(ahead);
    for (std::uint16_t day : {65500, 65530, 0, 5, 20, 60}) add_element(day);
    for (std::uint16_t scheduled : {5, 10, 20, 40, 60}) {
      for (std::uint16_t grade = 0; grade <= 5; ++grade) {
        EXPECT_LE(next_interval(scheduled, scheduled, 3, grade), max_interval);
      }
    }
  }
}

TEST_F(engine_test, ReviewsForDayAreCountedWithinTheRange) {
  set_today(10);
  add_element(10 + 2047);
  add_element(10 + 2048);
  EXPECT_EQ(getReviewsForDay(10 + 2047, 10), 1u);
  EXPECT_EQ(getReviewsForDay(10 + 2048, 10), 0u);
  EXPECT_NE(
      log_text().find("getReviewsForDay(): data out of legal range (day_t_rpt=2058,today=10)\n"),
      std::string::npos);
}

class load_reduction_test : public testing::engine_fixture {
 protected:
  // n elements due on day 50 whose last answer, for (10, 10, 3, 5), was 49
  // days, scheduled 10 days after their last review on day 40.
  void add_due(int n) {
    set_today(50);
    for (int i = 0; i < n; ++i) {
      element* e = add_element(50);
      e->stm_t_rpt = 50;
      e->ivl = 10;
      e->l_ivl = 10;
      e->rl_l_ivl = 10;
      e->rp = 3;
      e->gr = 5;
    }
  }
};

TEST_F(load_reduction_test, SecondPassStretchesFurtherWhenTheFirstDayIsFull) {
  add_due(30);
  for (int i = 0; i < 10; ++i) add_element(101);  // where 1.25 x 49 days lead
  EXPECT_EQ(reduce_today_load(10), 1);
  EXPECT_EQ(count_due(0, nullptr), 10u);
  EXPECT_EQ(getReviewsForDay(101, 50), 10u) << "the full day got nothing";
  EXPECT_EQ(getReviewsForDay(114, 50), 20u) << "1.5 x 49 days after day 40";
}

TEST_F(load_reduction_test, Limits) {
  add_due(30);
  EXPECT_EQ(reduce_today_load(0), 0);
  EXPECT_EQ(reduce_today_load(1), 0);
  EXPECT_EQ(reduce_today_load(31), 0);
  EXPECT_EQ(reduce_today_load(30), 1);
  EXPECT_EQ(count_due(0, nullptr), 30u) << "at the limit nothing moves";

  // Limit 10: last time's answer (49 days) stretched by 1.25 moves elements
  // to day 40 + 61 = 101, counted empty once, until 10 remain due.
  EXPECT_EQ(reduce_today_load(10), 1);
  EXPECT_EQ(count_due(0, nullptr), 10u);
  EXPECT_EQ(getReviewsForDay(101, 50), 20u);
  for (const element* e = db.element_list; e; e = e->next) {
    if (e->tm_t_rpt == 50) continue;
    EXPECT_EQ(e->ivl, 61);
    EXPECT_EQ(e->stm_t_rpt, 101) << "moved along with the scheduled day";
  }
}

}  // namespace
}  // namespace mnemara
