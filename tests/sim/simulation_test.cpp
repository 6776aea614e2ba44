/*
 * Exercises the review simulation. Its figures must depend only on the seed and options, and jobs
 * run in child processes must match the same runs done in this process. The tests also check how
 * same-day and relearning answers are counted, how each learner model forgets, and that the engine
 * scheduler's intervals agree with the mnemara command-line tool. Two small scheduler subclasses
 * drive the simulator with fixed review policies. The last test writes sampled weights into a
 * temporary data directory, and it swaps the process-wide ann_weights around that work.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "core/data_dir.h"
#include "predict/case_store.h"
#include "predict/network.h"
#include "sim/engine_scheduler.h"
#include "sim/grades.h"
#include "sim/learner.h"
#include "sim/parallel_runs.h"
#include "sim/report.h"
#include "sim/simulation.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace mnemara::sim {
namespace {

// With item / per_day as an item's introduction day, all 80 items arrive within the first 10 of
// the 30 days.
run_options small_run() {
  run_options options;
  options.days = 30;
  options.items = 80;
  options.per_day = 8;
  options.learners = 2;
  options.seed = 7;
  options.passes_per_review = 1;
  return options;
}

// Covers all eight combinations of two learner models and four schedulers and serialises the
// summaries as one JSON text, so a change in any row changes the string.
std::string json_of_every_scheduler(const run_options& options) {
  std::vector<run_summary> rows;
  for (const learner_model model : {learner_model::dsr, learner_model::half_life}) {
    for (const scheduler_kind kind : {scheduler_kind::mnemara, scheduler_kind::sm2,
                                      scheduler_kind::fsrs6, scheduler_kind::fixed}) {
      rows.push_back(summarise(simulate(kind, model, options)));
    }
  }
  return json_text(rows);
}

TEST(simulation, ASeedGivesTheSameFiguresAndAnotherSeedOtherOnes) {
  run_options options = small_run();
  options.soft_limit = 20;
  const std::string first = json_of_every_scheduler(options);
  // Two runs with the same options must give byte-identical JSON.
  EXPECT_EQ(first, json_of_every_scheduler(options));
  // Relearning tomorrow must also be repeatable and must differ from the default relearning.
  options.relearn = relearn_day::tomorrow;
  const std::string tomorrow = json_of_every_scheduler(options);
  EXPECT_EQ(tomorrow, json_of_every_scheduler(options));
  EXPECT_NE(tomorrow, first) << "the engine's rows change";
  // Resetting to small_run drops soft_limit and relearn, so only the seed (8 against 7) differs
  // between the two runs compared.
  options = small_run();
  options.seed = 8;
  EXPECT_NE(
      summarise(simulate(scheduler_kind::mnemara, learner_model::half_life, options)).knowledge,
      summarise(simulate(scheduler_kind::mnemara, learner_model::half_life, small_run()))
          .knowledge);
}

TEST(simulation, RunsInProcessesOfTheirOwnGiveWhatTheyGiveInThisOne) {
  const run_options options = small_run();
  const std::vector<std::pair<scheduler_kind, learner_model>> runs = {
      {scheduler_kind::mnemara, learner_model::half_life},
      {scheduler_kind::fsrs6, learner_model::dsr},
      {scheduler_kind::sm2, learner_model::half_life}};
  std::vector<simulation_job> jobs;
  std::vector<run_summary> here;
  for (const auto& [kind, model] : runs) {
    // Each job captures kind, model and options by value, because it runs later, after the loop's
    // bindings are gone.
    jobs.push_back([kind, model, options] { return simulate(kind, model, options); });
    here.push_back(summarise(simulate(kind, model, options)));
  }
  const auto apart = run_in_parallel(jobs, 2);
  ASSERT_TRUE(apart.has_value());
  std::vector<run_summary> there;
  for (const run_result& run : *apart) there.push_back(summarise(run));
  // Equal JSON means the jobs' results came back unchanged and in job order.
  EXPECT_EQ(json_text(here), json_text(there));

  // A run that dies takes the whole result with it, not a row.
  jobs.insert(jobs.begin() + 1, []() -> run_result { std::_Exit(3); });
  EXPECT_FALSE(run_in_parallel(jobs, 2).has_value());
}

// Reviews every item it has seen, every day.
class every_day_scheduler : public scheduler {
 public:
  std::string name() const override { return "every-day"; }
  void begin_day(int) override { next_ = 0; }
  // Assumes items are numbered from 0; seen_ stays one past the highest item introduced, so items
  // 0..7 give 8.
  void introduce(int item, int, int) override { seen_ = std::max(seen_, item + 1); }
  // Hands out items 0 to reviewable_-1 in order, each once per day, because begin_day reset next_
  // to 0.
  std::optional<int> next_review(int) override {
    // Items introduced today wait for tomorrow.
    if (next_ >= reviewable_) return std::nullopt;
    return next_++;
  }
  void review(int, int, int) override {}
  // The snapshot is taken at the end of the day, so items introduced today first become reviewable
  // tomorrow.
  void end_day(int) override { reviewable_ = seen_; }

 private:
  int seen_ = 0;
  int reviewable_ = 0;
  int next_ = 0;
};

// Shows each new item once more the day it is introduced.
class same_day_scheduler : public scheduler {
 public:
  std::string name() const override { return "same-day"; }
  void begin_day(int) override {}
  // Every new item is queued and handed back the same day, newest first, so each new item gets
  // exactly one more look.
  void introduce(int item, int, int) override { waiting_.push_back(item); }
  std::optional<int> next_review(int) override {
    if (waiting_.empty()) return std::nullopt;
    const int item = waiting_.back();
    waiting_.pop_back();
    return item;
  }
  void review(int, int, int) override {}
  void end_day(int) override {}

 private:
  std::vector<int> waiting_;
};

TEST(simulation, ASecondLookAtANewItemIsASameDayAnswerAndAfterAFailureARelearningOne) {
  run_options options = small_run();
  options.learners = 1;
  long failed_first = 0;
  // Builds a learner like the simulation's single one (same model, seed, index 0 and item count)
  // and shows each item on its introduction day item / per_day, for example item 17 on day 2. Its
  // failures then give the expected count of relearning answers.
  learner person(learner_model::half_life, options.seed, 0, options.items);
  for (int item = 0; item < options.items; ++item)
    if (person.first_sight(item, item / options.per_day) < lowest_passing_grade) ++failed_first;
  // Without at least one failure, the relearning check below would prove nothing.
  ASSERT_GT(failed_first, 0);
  const run_result run =
      simulate([](std::uint64_t) { return std::make_unique<same_day_scheduler>(); },
               learner_model::half_life, options);
  // Each of the 80 items gets one same-day second look, and a second look after a failed first
  // sight counts as a relearning answer.
  EXPECT_EQ(run.same_day_reviews, options.items);
  EXPECT_EQ(run.relearning_answers, failed_first);
}

TEST(learner_models, ReviewingEveryDayKeepsRecallNearCertainAtALargeLoad) {
  for (const learner_model model : {learner_model::dsr, learner_model::half_life}) {
    SCOPED_TRACE(learner_label(model));
    run_options options = small_run();
    // Over 60 days, days 40 to 59 come long after all items became reviewable on day 10 at the
    // latest, so every item is reviewed on each of those days.
    options.days = 60;
    const run_result run = simulate(
        [](std::uint64_t) { return std::make_unique<every_day_scheduler>(); }, model, options);
    const run_summary summary = summarise(run);
    // The last three weeks: every item answered daily, nearly all recalled.
    long reviews = 0;
    long recalled = 0;
    // run.days is indexed by day number, so this sums days 40 through the last one.
    for (std::size_t day = 40; day < run.days.size(); ++day) {
      reviews += run.days[day].reviews;
      recalled += run.days[day].recalled;
    }
    // 20 days x 80 items x 2 learners = 3200 reviews.
    EXPECT_EQ(reviews, 20L * options.items * options.learners);
    EXPECT_GT(static_cast<double>(recalled) / static_cast<double>(reviews), 0.97);
    // 0.97 x 80 items = 77.6 items of knowledge at least.
    EXPECT_GT(summary.knowledge, 0.97 * options.items);
  }
}

TEST(learner_models, UnreviewedItemsFadeAsEachModelSays) {
  // Both learners use seed 3, index 0 and 50 items, and every item is first seen on day 0.
  learner exponential(learner_model::half_life, 3, 0, 50);
  learner power_law(learner_model::dsr, 3, 0, 50);
  for (int item = 0; item < 50; ++item) {
    exponential.first_sight(item, 0);
    power_law.first_sight(item, 0);
    double previous = 1.0;
    // Power-law recall must fall strictly at each listed day, and its first value must already be
    // below 1.
    for (const int day : {1, 2, 4, 8, 16, 64, 256}) {
      const double p = power_law.recall_probability(item, day);
      EXPECT_LT(p, previous) << "item " << item << " day " << day;
      previous = p;
    }
    // Exponential: recall after 2t is recall after t squared. The power law
    // forgets more slowly in the long run.
    const double half = exponential.recall_probability(item, 5);
    // The tolerance of 1e-12 means the squaring relation must hold up to rounding.
    EXPECT_NEAR(exponential.recall_probability(item, 10), half * half, 1e-12);
    const double early = power_law.recall_probability(item, 5);
    EXPECT_GT(power_law.recall_probability(item, 10), early * early);
    // A year without review must leave exponential recall below one in a thousand for every item.
    EXPECT_LT(exponential.recall_probability(item, 365), 1e-3);
  }
}

// Finds the command-line tool in the same build directory the other tests use, falling back to the
// current directory.
std::string mnemara_binary() {
  const char* build = std::getenv("MNEMARA_TEST_BINARY_DIR");
  return std::string(build ? build : ".") + "/cli/mnemara";
}

// Each interval the engine gave under simulation is what `mnemara interval`
// answers with the same weights: corrected intervals exactly, the others
// within the spread of 10 % the engine adds to the days around them.
TEST(engine_scheduler, ItsIntervalsAreThoseOfTheEngineWithTheSameWeights) {
  // Holds the engine's question together with a copy of the weights as they stood at that grade,
  // so it can be replayed after the simulation has moved on.
  struct sample {
    engine_grade question;
    weight_block weights;
  };
  std::vector<sample> samples;
  int grades = 0;
  const auto make = [&](std::uint64_t) {
    engine_options options;
    options.passes_per_review = 3;
    auto engine = std::make_unique<engine_scheduler>(options);
    engine->on_grade([&](const engine_grade& g) {
      // Takes every 97th grade that has a positive elapsed time, giving a spread of questions
      // across the run. At least five must be collected.
      if (++grades % 97 == 0 && g.elapsed > 0) samples.push_back({g, *g.weights});
    });
    return engine;
  };
  run_options options = small_run();
  options.learners = 1;
  // With one learner, the samples all come from the one engine the factory makes.
  simulate(make, learner_model::half_life, options);
  ASSERT_GE(samples.size(), 5u);

  const testing::temp_dir dir;
  // set_data_dir points save_weights at the temporary directory, and the tool reads the weights
  // from there through --data.
  set_data_dir(dir.path().c_str());
  // Each sample overwrites the process-wide weights, so they are kept here and put back at the
  // end.
  const weight_block kept = ann_weights;
  for (const sample& s : samples) {
    ann_weights = s.weights;
    save_weights();
    const engine_grade& q = s.question;
    std::ostringstream command;
    command << mnemara_binary() << " interval --data " << dir.path() << " " << q.scheduled << " "
            << q.elapsed << " " << q.repetitions << " " << q.grade;
    const testing::run_result answer = testing::run_command(command.str());
    ASSERT_EQ(answer.exit_code, 0) << command.str();
    unsigned network = 0;
    unsigned corrected = 0;
    // The tool prints two unsigned numbers: the network's interval and the corrected one.
    ASSERT_EQ(std::sscanf(answer.out.c_str(), "%u %u", &network, &corrected), 2) << answer.out;
    SCOPED_TRACE(command.str() + " -> " + answer.out);
    // When correction changed the interval, the engine must give it exactly. Otherwise 10 % plus 3
    // days is allowed: network 40 accepts 33 to 47.
    if (corrected != network) {
      EXPECT_EQ(q.interval, corrected);
    } else {
      EXPECT_NEAR(q.interval, network, 0.1 * network + 3);
    }
  }
  ann_weights = kept;
}

}  // namespace
}  // namespace mnemara::sim
