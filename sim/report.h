// The measures of a run and how they are printed: a table for people, JSON
// for programs.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/simulation.h"

namespace mnemara::sim {

struct run_summary {
  std::string scheduler;
  std::string learner;  // "A" or "B"
  std::uint32_t soft_limit = 0;
  double retention = 0;                      // share of reviews recalled
  double reviews_per_day = 0;                // per learner
  double reviews_per_day_p95 = 0;            // the 95th percentile learner-day
  double knowledge = 0;                      // expected items recalled after the last day
  double efficiency = 0;                     // knowledge per review
  double reviews = 0;                        // per learner, first sights not counted
  double same_day_reviews = 0;               // per learner
  double relearning_answers = 0;             // per learner
  long days_cut_short = 0;                   // all learners
  std::array<double, grade_count> grades{};  // share of reviews by grade
  double recall_after_lapse = 0;             // at the first review on a later day
  double days_after_lapse = 0;               // mean days to that review
  std::optional<engine_figures> engine;
};

run_summary summarise(const run_result& run);

std::string table_text(const std::vector<run_summary>& rows);
std::string json_text(const std::vector<run_summary>& rows);

}  // namespace mnemara::sim
