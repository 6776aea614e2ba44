/*
 * Tests pin down how the prediction network encodes inputs, decodes intervals and chooses its
 * learning rate, and how ann_run behaves in its three modes and in the training and testing passes
 * built on it. Each fixture test starts from the state network_fixture sets up, then reads and
 * writes the shared globals ann_weights, learning_rate, TestError and weights_from_file directly,
 * and checks the log through log_text. Mode 1 returns the same answer as mode 0 and records the
 * error read by ann_last_error, while mode 2 also steps the weights. The pass tests reseed the
 * random source and replay the same calls to predict exact results.
 */
#include "predict/network.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <string>

#include "core/random.h"
#include "predict/case_store.h"
#include "tests/predict/network_fixture.h"

namespace mnemara {
namespace {

using testing::question;
using network_test = testing::network_fixture;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();
// The value that inputs and targets are clamped up to, as the clamping test checks; 0.001 is below
// 1/512 (about 0.00195), so it lands here too.
constexpr float input_floor = 1.0f / 512.0f;

// Builds the exact log line expected after one warning, newline included, so a test can compare
// the whole log text with it.
std::string warning_for(float test_error) {
  char text[64];
  std::snprintf(text, sizeof text, "WARNING: TestError=%f\n", static_cast<double>(test_error));
  return text;
}

// Each encoder saturates at 1.0: days at 2048, repetitions at 128 and grades at 5, and the larger
// inputs stay there. EXPECT_EQ means every value must come out exactly.
TEST(encoding, DaysRepetitionsAndGrades) {
  struct case_t {
    float encoded, expected;
  };
  const case_t cases[] = {
      {scale_days(0), 0.0f},           {scale_days(512), 0.5f},
      {scale_days(2048), 1.0f},        {scale_days(65535), 1.0f},
      {encode_repetitions(0), 0.0f},   {encode_repetitions(64), 0.5f},
      {encode_repetitions(128), 1.0f}, {encode_repetitions(65535), 1.0f},
      {grade_input(0), 0.0f},          {grade_input(3), 0.6f},
      {grade_input(5), 1.0f},          {grade_input(6), 1.0f},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(cases[i].encoded, cases[i].expected) << "row " << i;
}

TEST(decode_interval, RoundsToWholeDaysBelow2048) {
  struct case_t {
    float y;
    std::uint16_t days;
  };
  // An output of 1.0 decodes to 2047 rather than 2048, and NaN decodes to 0.
  for (const case_t c : {case_t{1.0f, 2047}, {0.5f, 512}, {0.0221f, 1}, {0.0f, 0}, {nan, 0}}) {
    EXPECT_EQ(decode_interval(c.y), c.days) << "y = " << c.y;
  }
  // Every whole number of days survives encoding, which the built-in cases
  // and the user cases rely on.
  for (unsigned d = 0; d < 2048; ++d) ASSERT_EQ(decode_interval(scale_days(d)), d);
}

// The rows agree with a quarter of the error capped at 0.4: 1.6 gives exactly 0.4, 0.4 gives 0.1,
// and both 2.0 and 1e9 are held at 0.4.
TEST(learning_rate_for, FallsWithTheErrorAndNeverExceeds04) {
  struct case_t {
    float v, rate;
  };
  for (const case_t c :
       {case_t{2.0f, 0.4f}, {1.6f, 0.4f}, {0.4f, 0.1f}, {0.0f, 0.0f}, {1e9f, 0.4f}})
    EXPECT_EQ(learning_rate_for(c.v), c.rate) << "v = " << c.v;
}

TEST_F(network_test, DefaultNetworkAnswersForNewAndYoungItems) {
  const std::uint16_t new_item[] = {0, 0, 0, 1, 3, 4};
  for (unsigned g = 0; g <= 5; ++g)
    EXPECT_EQ(decode_interval(ann_run(question(0, 0, 0, g), 0)), new_item[g]) << "grade " << g;
  EXPECT_EQ(decode_interval(ann_run(question(10, 10, 3, 5), 0)), 49);
}

// Each row pairs raw values with the clamped values they must behave like: NaN, -inf and anything
// below the floor act as input_floor, and +inf, 1e30 and anything above 1.0 act as 1.0.
TEST_F(network_test, InputsAndTargetAreHeldBetweenTheFloorAndOne) {
  const float f = input_floor;
  struct case_t {
    ann_case given, same_as;
  };
  const case_t cases[] = {
      {{0.0f, 0.0f, 0.0f, 0.0f, 0.0f}, {f, f, f, f, f}},
      {{0.001f, -3.0f, nan, -inf, nan}, {f, f, f, f, f}},
      {{1.5f, inf, 1e30f, 1.0f, 7.0f}, {1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const ann_case& c = cases[i].given;
    EXPECT_EQ(ann_run(c, 0), ann_run(cases[i].same_as, 0)) << "row " << i;
    // The row that is already clamped is measured first to get a reference error. The raw row must
    // give the identical error, which shows that the target at index 4 is clamped as well as the
    // inputs.
    ann_run(cases[i].same_as, 1);
    const float expected_error = ann_last_error();
    ann_run(c, 1);
    EXPECT_EQ(ann_last_error(), expected_error) << "row " << i;
  }
}

TEST_F(network_test, Mode1OnlyMeasuresAndMode2StepsEveryWeight) {
  const ann_case c = question(5, 5, 1, 5, 2048);
  const weight_block before = ann_weights;
  const float y = ann_run(c, 0);
  EXPECT_EQ(ann_run(c, 1), y);
  EXPECT_EQ(ann_weights, before);
  const float error = ann_last_error();
  // The recorded error is half the squared difference between the target at index 4 and the
  // answer.
  EXPECT_EQ(error, 0.5f * ((c[4] - y) * (c[4] - y)));

  // One mode-2 step must move every one of the ann_weight_count weights, and measuring again in
  // mode 1 must show a lower error on the same case.
  ann_run(c, 2);
  for (int k = 0; k < ann_weight_count; ++k) EXPECT_NE(ann_weights[k], before[k]) << "weight " << k;
  ann_run(c, 1);
  EXPECT_LT(ann_last_error(), error);
}

TEST_F(network_test, StepThatWouldOverflowAWeightIsDropped) {
  // Hidden sums cancel to 0 while the weights sit at the top of the range:
  // the step would make W1 infinite, and the next output NaN.
  for (int j = 0; j < ann_hidden; ++j) {
    // Hidden unit j's four weights start at j*4 and its output weight sits at 128 + j. Equal and
    // opposite first weights cancel the sum for the equal first two inputs of c.
    ann_weights[j * 4] = FLT_MAX;
    ann_weights[j * 4 + 1] = -FLT_MAX;
    ann_weights[j * 4 + 2] = ann_weights[j * 4 + 3] = 0.0f;
    ann_weights[128 + j] = j % 2 ? -FLT_MAX : FLT_MAX;
  }
  const weight_block before = ann_weights;
  const ann_case c{1.0f, 1.0f, 0.5f, 0.5f, 1.0f};
  // The answer 0.5 comes from the untouched weights. The step is dropped whole, so every weight is
  // identical afterwards and the recorded error stays finite.
  EXPECT_EQ(ann_run(c, 2), 0.5f);
  EXPECT_EQ(ann_weights, before);
  EXPECT_TRUE(std::isfinite(ann_last_error()));
}

TEST_F(network_test, CasesThatAreNotNumbersNeverPoisonTraining) {
  for (const ann_case& c :
       {ann_case{nan, nan, nan, nan, nan}, ann_case{inf, -inf, 1e38f, -1e38f, inf},
        ann_case{0.5f, 0.5f, 0.5f, 0.5f, nan}}) {
    // Fifty copies of each bad case make them frequent among the cases the random passes draw.
    for (int i = 0; i < 50; ++i) append_ucase(c);
  }
  for (int pass = 0; pass < 20; ++pass) ASSERT_TRUE(std::isfinite(ann_train_pass()));
  EXPECT_TRUE(usable_weights(ann_weights));
  EXPECT_EQ(ann_is_good(), 1);
}

TEST_F(network_test, FirstTrainPassTakesItsOwnErrorThenAverages) {
  // The passes redone step by step: 192 random cases, error sum times 8.
  const weight_block start = ann_weights;
  // Replays one pass: each of 192 steps trains on a randomly drawn case and adds its error, and
  // the sum times 8 is the value of the pass.
  const auto pass = [] {
    float sum = 0.0f;
    for (int k = 0; k < 192; ++k) {
      ann_run(case_at(static_cast<std::uint32_t>(random_below(case_count()))), 2);
      sum += ann_last_error();
    }
    return sum * 8.0f;
  };
  seed_random_below(7);
  const float v1 = pass();
  // ann_train_pass sets the rate from its first value, as the check after the first real pass
  // confirms, so the replay does the same.
  learning_rate = learning_rate_for(v1);
  const float v2 = pass();
  const weight_block trained = ann_weights;

  // Restoring the starting weights, the rate and the seed makes the real passes draw the same
  // cases in the same order, so exact equality holds.
  ann_weights = start;
  learning_rate = 0.1f;
  seed_random_below(7);
  EXPECT_EQ(ann_train_pass(), v1);
  EXPECT_EQ(learning_rate, learning_rate_for(v1));
  // The second pass reports the mean of both values, and TestError keeps that same mean.
  EXPECT_EQ(ann_train_pass(), (v1 + v2) * 0.5f);
  EXPECT_EQ(TestError, (v1 + v2) * 0.5f);
  EXPECT_EQ(ann_weights, trained);
}

TEST_F(network_test, OnlyLaterTrainPassesWarnAboveTheThreshold) {
  ann_weights.fill(0.0f);  // every answer 0.5: far from most targets
  // The first pass stays silent even above the threshold; only the second logs a warning with its
  // own value.
  const float first = ann_train_pass();
  EXPECT_GT(first, ann_threshold());
  EXPECT_EQ(log_text(), "");
  const float second = ann_train_pass();
  EXPECT_GT(second, ann_threshold());
  EXPECT_EQ(log_text(), warning_for(second));
}

// ann_test_error draws 24 cases in mode 1 and scales the error sum by 64. Unlike training, it
// warns on its first call, leaves the weights unchanged, leaves the rate at 0.4 and reports the
// network as not good.
TEST_F(network_test, TestErrorMeasuresWithoutTrainingAndWarnsAtOnce) {
  ann_weights.fill(0.0f);
  const weight_block untrained = ann_weights;
  // 24 random cases, error sum times 64.
  seed_random_below(3);
  float sum = 0.0f;
  for (int k = 0; k < 24; ++k) {
    ann_run(case_at(static_cast<std::uint32_t>(random_below(case_count()))), 1);
    sum += ann_last_error();
  }
  const float v = sum * 64.0f;

  seed_random_below(3);
  EXPECT_EQ(ann_test_error(), v);
  EXPECT_EQ(ann_weights, untrained);
  EXPECT_EQ(learning_rate, 0.4f);
  EXPECT_EQ(log_text(), warning_for(v));
  EXPECT_EQ(ann_is_good(), 0);
}

TEST_F(network_test, ThresholdCountsCasesAndTrustsWeightsFromTheFile) {
  // 457 added records bring the case count to exactly 2000, where the threshold is 16.25; setting
  // weights_from_file lowers it to 12.25.
  for (int i = 0; i < 457; ++i) add_ucase_record(question(10, 10, 3, 3, 20));
  ASSERT_EQ(case_count(), 2000u);
  EXPECT_FLOAT_EQ(ann_threshold(), 16.25f);
  weights_from_file = 1;
  EXPECT_FLOAT_EQ(ann_threshold(), 12.25f);
}

}  // namespace
}  // namespace mnemara
