// The SM-2 and FSRS-6 ports against what the reference packages answered for
// the same grades (fixtures written by tools/make_scheduler_fixtures).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "sim/fsrs.h"
#include "sim/sm2.h"

namespace mnemara::sim {
namespace {

using nlohmann::json;

// Fixtures live in the directory the build passes as MNEMARA_SIM_FIXTURES. A file that fails to
// open is recorded as a failure, and the test then fails when parsing the unopened stream.
json load_fixture(const std::string& name) {
  std::ifstream file(std::string(MNEMARA_SIM_FIXTURES) + "/" + name);
  EXPECT_TRUE(file) << name;
  return json::parse(file);
}

void expect_relatively_near(double expected, double actual, const char* what) {
  EXPECT_NEAR(actual, expected, 1e-9 + 1e-6 * std::abs(expected)) << what;
}

TEST(sm2_port, FollowsTheReferenceOnEveryGradeSequence) {
  const json fixture = load_fixture("sm2.json");
  // The minimum count stops a truncated fixture from passing with few or no sequences.
  ASSERT_GE(fixture["sequences"].size(), 25u);
  int sequence_index = 0;
  for (const json& sequence : fixture["sequences"]) {
    SCOPED_TRACE("sequence " + std::to_string(sequence_index++) + ": " + sequence["grades"].dump());
    // Each sequence starts from a default card, and each step's output card feeds the next step. A
    // wrong step therefore also disturbs the comparisons after it.
    sm2_card card;
    int step_index = 0;
    for (const json& step : sequence["steps"]) {
      SCOPED_TRACE("step " + std::to_string(step_index++));
      card = sm2_review(card, step["grade"].get<int>());
      EXPECT_EQ(card.interval, step["interval"].get<int>());
      EXPECT_EQ(card.repetitions, step["repetition"].get<int>());
      expect_relatively_near(step["easiness"].get<double>(), card.easiness, "easiness");
    }
  }
}

// Copies exactly as many weights as fsrs_parameters holds. Using at() makes a fixture with fewer
// weights throw instead of reading past its array.
fsrs_parameters parameters_from(const json& set) {
  fsrs_parameters p;
  for (std::size_t i = 0; i < p.w.size(); ++i) p.w[i] = set["w"].at(i).get<double>();
  p.desired_retention = set["desired_retention"].get<double>();
  p.maximum_interval = set["maximum_interval"].get<int>();
  return p;
}

TEST(fsrs_port, DefaultsAreThePackagesDefaults) {
  const fsrs_parameters expected =
      parameters_from(load_fixture("fsrs6.json")["parameters"]["default"]);
  const fsrs_parameters ours = fsrs_default_parameters();
  // Exact equality, not a tolerance: the default weights must match the reference values bit for
  // bit.
  EXPECT_EQ(ours.w, expected.w);
  EXPECT_EQ(ours.desired_retention, expected.desired_retention);
  EXPECT_EQ(ours.maximum_interval, expected.maximum_interval);
}

void expect_step(const fsrs_parameters& p, const fsrs_card& before, const fsrs_card& after,
                 const json& step) {
  // Retrievability is checked only where the fixture gives a value. It uses the card's stability
  // before the review and the step's days as the elapsed time.
  if (!step["retrievability"].is_null()) {
    const double r = fsrs_retrievability(p, step["days"].get<int>(), before.memory.stability);
    expect_relatively_near(step["retrievability"].get<double>(), r, "retrievability");
  }
  expect_relatively_near(step["stability"].get<double>(), after.memory.stability, "stability");
  expect_relatively_near(step["difficulty"].get<double>(), after.memory.difficulty, "difficulty");
  EXPECT_EQ(after.scheduled_days, step["scheduled_days"].get<int>());
  EXPECT_EQ(after.reps, step["reps"].get<int>());
  EXPECT_EQ(after.lapses, step["lapses"].get<int>());
}

TEST(fsrs_port, FollowsTheReferenceOnEveryReviewHistory) {
  const json fixture = load_fixture("fsrs6.json");
  ASSERT_GE(fixture["histories"].size(), 20u);
  int history_index = 0;
  for (const json& history : fixture["histories"]) {
    SCOPED_TRACE("history " + std::to_string(history_index++));
    const fsrs_parameters p =
        parameters_from(fixture["parameters"][history["parameters"].get<std::string>()]);
    fsrs_card card;
    int day = 0;
    int step_index = 0;
    for (const json& step : history["steps"]) {
      SCOPED_TRACE("step " + std::to_string(step_index++));
      // Fixture days are gaps since the previous review. The running sum gives the absolute day
      // that fsrs_review takes, for example gaps 0, 3, 5 give days 0, 3, 8.
      day += step["days"].get<int>();
      // The fixture's integer rating is cast straight to the enum, so fixture numbers must equal
      // fsrs_rating's values.
      const auto rating = static_cast<fsrs_rating>(step["rating"].get<int>());
      const fsrs_card next = fsrs_review(p, card, day, rating);
      expect_step(p, card, next, step);
      card = next;
    }
  }
}

TEST(fsrs_port, ClipsWeightsAsThePackageDoes) {
  const json fixture = load_fixture("fsrs6.json");
  // Each case fills every weight from input, and fsrs_clipped must reproduce the reference
  // clipping exactly, with no tolerance.
  for (const json& clipping : fixture["clipping"]) {
    fsrs_parameters p;
    for (std::size_t i = 0; i < p.w.size(); ++i) p.w[i] = clipping["input"].at(i).get<double>();
    const fsrs_parameters clipped = fsrs_clipped(p);
    for (std::size_t i = 0; i < p.w.size(); ++i) {
      EXPECT_EQ(clipped.w[i], clipping["clipped"].at(i).get<double>()) << "w[" << i << "]";
    }
  }
}

// The learner model hands in drawn weights and states the fixtures never
// show: every answer must stay a usable number.
TEST(fsrs_port, DegenerateInputsGiveUsableAnswers) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  fsrs_parameters lowest;
  lowest.w.fill(-1);
  fsrs_parameters highest;
  highest.w.fill(1000);
  // Three weight sets: the defaults, and all -1 and all 1000, each pulled as far as fsrs_clipped
  // allows.
  for (const fsrs_parameters& p :
       {fsrs_default_parameters(), fsrs_clipped(lowest), fsrs_clipped(highest)}) {
    // The stabilities include zero, negative, NaN, tiny, huge and infinite values. The elapsed
    // times include negative and very large values.
    for (double stability : {0.0, -5.0, nan, 1e-9, 1e9, inf}) {
      for (double elapsed : {-3.0, 0.0, 1.0, 1e6}) {
        const double r = fsrs_retrievability(p, elapsed, stability);
        EXPECT_TRUE(r >= 0 && r <= 1) << stability << " " << elapsed << ": " << r;
        for (int grade = 1; grade <= 4; ++grade) {
          // Difficulty is passed as NaN every time, so the memory update must absorb a NaN input
          // and still land inside the bounds checked below.
          const fsrs_memory m =
              fsrs_next_memory(p, {stability, nan}, elapsed, static_cast<fsrs_rating>(grade));
          EXPECT_TRUE(m.stability >= 1e-3 && m.stability <= 36500) << m.stability;
          EXPECT_TRUE(m.difficulty >= 1 && m.difficulty <= 10) << m.difficulty;
        }
      }
      // The interval must stay in 1..maximum_interval for every stability, NaN and infinity
      // included.
      const int interval = fsrs_next_interval(p, stability);
      EXPECT_TRUE(interval >= 1 && interval <= p.maximum_interval) << stability;
    }
  }
}

}  // namespace
}  // namespace mnemara::sim
