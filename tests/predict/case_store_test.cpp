#include "predict/case_store.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <limits>
#include <vector>

#include "core/random.h"
#include "tests/predict/network_fixture.h"

namespace mnemara {
namespace {

using testing::question;
using case_store_test = testing::network_fixture;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

std::vector<ann_case> user_cases() {
  std::vector<ann_case> cases;
  for (std::uint32_t i = builtin_count(); i < case_count(); ++i) cases.push_back(case_at(i));
  return cases;
}

unsigned target_days(const ann_case& c) { return decode_interval(c[4]); }

TEST_F(case_store_test, AppendTrainsOnTheNewCase) {
  const weight_block before = ann_weights;
  const ann_case c = question(10, 10, 3, 5, 120);
  append_ucase(c);
  ASSERT_EQ(case_count(), builtin_case_count + 1u);
  EXPECT_EQ(case_at(builtin_case_count), c);
  EXPECT_NE(ann_weights, before);
}

TEST_F(case_store_test, WithdrawDropsOnlyACaseTheLastFeedbackAdded) {
  dir.write("user_cases.bin",
            testing::le_floats({0.1f, 0.1f, 0.1f, 0.6f, 0.1f, 0.2f, 0.2f, 0.2f, 0.6f, 0.2f}));
  struct case_t {
    const char* situation;
    int feedback_added;
    void (*since)();
    std::uint32_t user_cases_left;
  };
  const case_t cases[] = {
      {"last feedback added a case", 1, nullptr, 1},
      {"last feedback added nothing", 0, nullptr, 2},
      {"clean-up since the case came", 1, optimize_ucases, 2},
      {"cases read again since", 1, add_data_from_file, 2},
      {"cases replaced by a sync since", 1,
       [] {
         replace_user_cases({question(1, 1, 1, 3, 2), question(2, 2, 1, 3, 4)});
       },
       2},
  };
  for (const case_t& c : cases) {
    reset_to_builtin_cases();
    append_ucase(question(5, 5, 1, 3, 8));
    append_ucase(question(8, 9, 2, 4, 20));
    if (c.since) c.since();
    last_feedback_added = c.feedback_added;
    withdraw_last_ucase();
    EXPECT_EQ(case_count() - builtin_count(), c.user_cases_left) << c.situation;
    EXPECT_EQ(last_feedback_added, c.feedback_added) << c.situation;
  }
  // Never below the built-in cases.
  reset_to_builtin_cases();
  last_feedback_added = 1;
  withdraw_last_ucase();
  EXPECT_EQ(case_count(), builtin_case_count);
}

TEST_F(case_store_test, BadCasesContradictTheirOwnGrade) {
  struct case_t {
    unsigned scheduled, real, grade, target;
    int bad;
  };
  const case_t cases[] = {
      {20, 10, 0, 11, 1}, {20, 10, 0, 10, 0},  // failed: no longer than what passed
      {20, 10, 1, 11, 1}, {20, 10, 1, 3, 0},   //
      {20, 10, 2, 41, 1}, {20, 10, 2, 39, 0},  // at most twice what passed
      {20, 10, 3, 0, 0},  {20, 10, 3, 2048, 0},
      {10, 20, 4, 9, 1},  {10, 20, 4, 10, 0},  // shorter than both intervals
      {10, 20, 5, 10, 1}, {10, 20, 5, 11, 0},  // not longer than both
  };
  for (const case_t& c : cases) {
    EXPECT_EQ(is_it_bad_ucase(question(c.scheduled, c.real, 4, c.grade, c.target)), c.bad)
        << "grade " << c.grade << ", target " << c.target;
  }
  EXPECT_EQ(log_text(), "");
}

TEST_F(case_store_test, GradesOutOfRangeAreBadAndLogged) {
  for (const float x3 : {1.1f, 13107.1f, -0.5f, nan}) {
    log.clear();
    EXPECT_EQ(is_it_bad_ucase({0.1f, 0.1f, 0.1f, x3, 0.1f}), 1) << "x3 " << x3;
    char expected[128];
    std::snprintf(expected, sizeof expected,
                  "is_it_bad_ucase(): ucase[3]==%f is out ouf range, ignoring the ucase\n",
                  static_cast<double>(x3));
    EXPECT_EQ(log_text(), expected);
  }
  // Just below 0 still rounds to grade 0.
  EXPECT_EQ(is_it_bad_ucase({0.1f, 0.1f, 0.1f, -0.1f, 0.05f}), 0);
}

TEST_F(case_store_test, CompareOrdersDescendingWithTolerances) {
  const float x = 0.5f;
  const float near_day = 1.0f / 8192.0f;  // tolerance of x0 and x1
  const float near_rep = 1.0f / 512.0f;   // tolerance of x2
  struct case_t {
    ann_case a, b;
    int order;
  };
  const case_t cases[] = {
      {{x, x, x, 0, 0}, {x, x, x, 1, 1}, 0},  // grade and target do not count
      {{x + 2 * near_day, x, x}, {x, x, x}, -1},
      {{x, x, x}, {x + 2 * near_day, x, x}, 1},
      {{x + near_day / 2, 0, 0}, {x, 1, 1}, 1},  // x0 within tolerance: x1 decides
      {{x, x + near_day / 2, x + near_rep / 2}, {x, x, x}, 0},
      {{x, x, x + 2 * near_rep}, {x, x, x}, -1},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(ucase_compare(cases[i].a, cases[i].b), cases[i].order) << "row " << i;
}

TEST_F(case_store_test, OptimizeMergesEqualNeighboursMovingTheLastIntoTheFreedSlot) {
  for (const unsigned target : {10u, 20u, 30u}) add_ucase_record(question(40, 40, 3, 3, target));
  optimize_ucases();
  const std::vector<ann_case> left = user_cases();
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(target_days(left[0]), 30u);  // moved into the slot of the first
  EXPECT_EQ(target_days(left[1]), 15u);  // the mean of 10 and 20 days
}

TEST_F(case_store_test, OptimizePrunesInTheWalkItsRemovalsLeave) {
  // Sorted: 50 (bad), 40, 30 (bad), 20, 10 (bad). Each removal moves the
  // last case into the freed slot, where the walk does not look again.
  for (const ann_case& c :
       {question(20, 20, 3, 3, 30), question(50, 50, 3, 5, 10), question(10, 10, 3, 5, 5),
        question(30, 20, 3, 0, 25), question(40, 40, 3, 3, 60)}) {
    add_ucase_record(c);
  }
  optimize_ucases();
  std::vector<unsigned> scheduled;
  for (const ann_case& c : user_cases()) scheduled.push_back(decode_interval(c[0]));
  EXPECT_EQ(scheduled, (std::vector<unsigned>{10, 40, 20}));
}

TEST_F(case_store_test, OptimizeSurvivesCasesThatDefeatAnOrdering) {
  // Neighbours closer than the tolerance chain "equal" across the whole
  // range, and NaN equals everything: no strict weak order exists.
  seed_random_below(11);
  for (int i = 0; i < 3000; ++i) {
    const float x0 = static_cast<float>(random_below(2000)) * 0.0001f;
    append_ucase({x0, i % 97 == 0 ? nan : 0.3f, 0.1f, 0.6f, 0.2f});
  }
  optimize_ucases();
  EXPECT_GE(case_count(), builtin_case_count + 1u);
  EXPECT_LE(case_count(), builtin_case_count + 3000u);
}

TEST_F(case_store_test, FreeDropsEveryCase) {
  append_ucase(question(1, 1, 1, 1, 1));
  free_ucases();
  EXPECT_EQ(case_count(), 0u);
  EXPECT_EQ(ann_train_pass(), TestError);  // nothing to train on, and no crash
}

}  // namespace
}  // namespace mnemara
