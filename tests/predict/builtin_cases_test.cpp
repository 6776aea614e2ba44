/*
 * Checks the table of built-in training cases: its grouping by grade and order by inputs, that
 * each value decodes back to a whole number of days or repetitions, and that a set of anchor rows
 * is present. The last test starts from network_fixture's fresh state and shows that the default
 * weights already fit the table and keep their answers after training on it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>

#include "predict/case_store.h"
#include "predict/network.h"
#include "tests/predict/network_fixture.h"

namespace mnemara {
namespace {

using testing::question;

// The whole number that v encodes in days, or -1 when it encodes none.
int days_of(float v, unsigned most) {
  // scale_days is inverted by squaring v and multiplying by 2048, then rounding. The result counts
  // only if it is at most most and scale_days maps it back to exactly v.
  const auto days = static_cast<unsigned>(std::lround(2048.0 * v * v));
  return days <= most && scale_days(days) == v ? static_cast<int>(days) : -1;
}

TEST(builtin_cases, AreGroupedByGradeAndOrderedByInputs) {
  // Case counts for grades 0 to 5; their sum must be the size of the table.
  const unsigned per_grade[] = {108, 165, 229, 324, 454, 263};
  std::size_t first = 0;
  for (unsigned g = 0; g <= 5; ++g) {
    const std::size_t end = first + per_grade[g];
    for (std::size_t i = first; i < end; ++i) {
      const ann_case& c = builtin_cases[i];
      ASSERT_EQ(c[3], grade_input(g)) << "case " << i;
      if (i > first) {
        const ann_case& p = builtin_cases[i - 1];
        // Strictly increasing inputs also mean that no two cases of one grade share inputs.
        ASSERT_LT(std::tie(p[0], p[1], p[2]), std::tie(c[0], c[1], c[2])) << "case " << i;
      }
    }
    first = end;
  }
  EXPECT_EQ(first, builtin_cases.size());
}

TEST(builtin_cases, EveryValueEncodesAWholeNumber) {
  for (std::size_t i = 0; i < builtin_cases.size(); ++i) {
    const ann_case& c = builtin_cases[i];
    EXPECT_GE(days_of(c[0], 1800), 0) << "case " << i;
    EXPECT_GE(days_of(c[1], 1800), 0) << "case " << i;
    // Repetitions are stored as n/128, so multiplying by 128 recovers n, which must encode back to
    // the same value and be at most 127.
    EXPECT_EQ(c[2], encode_repetitions(static_cast<unsigned>(c[2] * 128.0f))) << "case " << i;
    EXPECT_LE(c[2] * 128.0f, 127.0f) << "case " << i;
    EXPECT_GE(days_of(c[4], 2048), 0) << "case " << i;
  }
}

TEST(builtin_cases, HoldTheRowsThatFixTheCurve) {
  const ann_case rows[] = {
      question(0, 0, 0, 0, 0),          question(0, 0, 127, 0, 0),
      question(1, 5, 2, 2, 2),          question(3, 3, 5, 4, 10),
      question(45, 64, 2, 4, 195),      question(800, 800, 8, 5, 1400),
      question(1100, 1100, 5, 5, 2000), question(1800, 1800, 5, 5, 2048),
  };
  for (const ann_case& row : rows) {
    EXPECT_NE(std::find(builtin_cases.begin(), builtin_cases.end(), row), builtin_cases.end())
        << "x0 " << row[0] << ", x1 " << row[1] << ", x2 " << row[2] << ", x3 " << row[3];
  }
}

using fresh_start_test = testing::network_fixture;

TEST_F(fresh_start_test, DefaultWeightsFitTheBuiltInCasesAndDoNotDrift) {
  // Far below the threshold, which is above 16.
  EXPECT_LT(ann_test_error(), 0.1f);
  EXPECT_EQ(ann_is_good(), 1);
  // Training on them keeps the default answers.
  for (int pass = 0; pass < 300; ++pass) ann_train_pass();
  EXPECT_LT(TestError, 0.1f);
  // After 300 passes the same question still gives 49 days.
  EXPECT_EQ(decode_interval(ann_run(question(10, 10, 3, 5), 0)), 49);
  EXPECT_EQ(log_text(), "");
}

}  // namespace
}  // namespace mnemara
