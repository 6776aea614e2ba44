// One simulated run: learners meeting new items every day and reviewing
// whatever their scheduler says is due, day after day.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/records.h"
#include "sim/engine_scheduler.h"
#include "sim/learner.h"

namespace mnemara::sim {

enum class scheduler_kind { mnemara, sm2, fsrs6, fixed };

struct run_options {
  int days = 365;
  int items = 2000;
  int per_day = 20;
  int learners = 1;
  std::uint64_t seed = 1;
  std::uint32_t soft_limit = 0;
  int passes_per_review = 10;                // the engine's training after each answer
  relearn_day relearn = relearn_day::today;  // when the engine brings failures back
};

struct day_figures {
  long reviews = 0;  // first sights not counted
  long recalled = 0;
};

struct run_result {
  std::string scheduler;
  learner_model learner = learner_model::dsr;
  std::uint32_t soft_limit = 0;
  int learners = 0;
  std::vector<day_figures> days;           // summed over the learners
  std::vector<long> learner_day_reviews;   // one entry per learner and day
  double knowledge = 0;                    // mean over the learners
  long same_day_reviews = 0;               // answers to an item seen earlier that day
  long relearning_answers = 0;             // answers to an item failed earlier that day
  long days_cut_short = 0;                 // ended by an item asked too often
  std::array<long, grade_count> grades{};  // reviews by grade
  // The first review on a later day after a failed one: how many, how many
  // recalled, and the days from the failure summed.
  long after_lapse_reviews = 0;
  long after_lapse_recalled = 0;
  long after_lapse_days = 0;
  std::optional<engine_figures> engine;  // the last learner's network
};

run_result simulate(scheduler_kind kind, learner_model model, const run_options& options);

// The same with a scheduler of the caller's, made afresh for each learner.
using scheduler_factory = std::function<std::unique_ptr<scheduler>(std::uint64_t learner_index)>;
run_result simulate(const scheduler_factory& make, learner_model model, const run_options& options);

}  // namespace mnemara::sim
