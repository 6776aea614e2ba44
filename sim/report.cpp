/*
 * Reduces raw run results to per-learner summaries and prints them either as a fixed-width table
 * or as JSON. summarise divides totals by the learner count, turns counts into shares of all
 * reviews, and takes the 95th percentile of reviews per learner-day. table_text adds the engine
 * columns only for runs that have engine figures. json_text rounds each double so that identical
 * runs print identical text.
 */
#include "sim/report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace mnemara::sim {
namespace {

// Nearest rank: the smallest value at or above share p of the values.
double percentile(std::vector<long> values, double p) {
  // Empty input gives 0 instead of indexing an empty vector.
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  // With 20 values and p = 0.95 the rank is 19, so the result is the 19th smallest value. A rank
  // of 0 is raised to 1, so the result is never below the smallest value.
  const auto rank = static_cast<std::size_t>(std::ceil(p * static_cast<double>(values.size())));
  return static_cast<double>(values[std::max<std::size_t>(rank, 1) - 1]);
}

double share(long part, long whole) {
  // A whole of zero or less gives a share of 0, so a run without reviews prints 0 rather than NaN.
  return whole > 0 ? static_cast<double>(part) / static_cast<double>(whole) : 0;
}

std::string format(const char* pattern, double value) {
  char text[32];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

// Figures rounded for printing, so that the output does not depend on the
// last bits of a sum.
double rounded(double value, double scale) { return std::round(value * scale) / scale; }

}  // namespace

run_summary summarise(const run_result& run) {
  run_summary s;
  s.scheduler = run.scheduler;
  s.learner = learner_label(run.learner);
  s.soft_limit = run.soft_limit;
  long reviews = 0;
  long recalled = 0;
  for (const day_figures& day : run.days) {
    reviews += day.reviews;
    recalled += day.recalled;
  }
  // A learner count of 0 is taken as 1 so the divisions below stay finite.
  const double learners = std::max(run.learners, 1);
  s.retention = share(recalled, reviews);
  // Reviews are counted per learner over the whole run. reviews_per_day then divides by the number
  // of simulated days.
  s.reviews = static_cast<double>(reviews) / learners;
  s.reviews_per_day = run.days.empty() ? 0 : s.reviews / static_cast<double>(run.days.size());
  s.reviews_per_day_p95 = percentile(run.learner_day_reviews, 0.95);
  s.knowledge = run.knowledge;
  s.efficiency = s.reviews > 0 ? s.knowledge / s.reviews : 0;
  s.same_day_reviews = static_cast<double>(run.same_day_reviews) / learners;
  s.relearning_answers = static_cast<double>(run.relearning_answers) / learners;
  for (std::size_t grade = 0; grade < s.grades.size(); ++grade) {
    // Grade shares are measured against every review, not against the grades' own total.
    s.grades[grade] = share(run.grades[grade], reviews);
  }
  // Both lapse figures divide by the reviews after a lapse, which gives a recall rate and a mean
  // gap in days.
  s.recall_after_lapse = share(run.after_lapse_recalled, run.after_lapse_reviews);
  s.days_after_lapse = share(run.after_lapse_days, run.after_lapse_reviews);
  s.days_cut_short = run.days_cut_short;
  s.engine = run.engine;
  return s;
}

std::string table_text(const std::vector<run_summary>& rows) {
  std::string text =
      "scheduler learner limit retention reviews/day p95/day knowledge per-review test-error "
      "user-cases\n";
  for (const run_summary& r : rows) {
    char line[256];
    // These columns match the header up to per-review, the part every row has.
    std::snprintf(line, sizeof line, "%-9s %-7s %5u %9.3f %11.1f %7.0f %9.1f %10.4f",
                  r.scheduler.c_str(), r.learner.c_str(), r.soft_limit, r.retention,
                  r.reviews_per_day, r.reviews_per_day_p95, r.knowledge, r.efficiency);
    text += line;
    // Rows without engine figures end after per-review, so their test-error and user-cases columns
    // stay blank.
    if (r.engine) {
      text += format(" %10.2f", r.engine->test_error);
      text += format(" %10.0f", r.engine->user_cases);
    }
    text += "\n";
  }
  return text;
}

std::string json_text(const std::vector<run_summary>& rows) {
  // ordered_json keeps insertion order, so every row lists its fields in the same order.
  nlohmann::ordered_json all = nlohmann::ordered_json::array();
  for (const run_summary& r : rows) {
    nlohmann::ordered_json row;
    row["scheduler"] = r.scheduler;
    row["learner"] = r.learner;
    row["soft_limit"] = r.soft_limit;
    row["retention"] = rounded(r.retention, 1e6);
    row["reviews_per_day"] = rounded(r.reviews_per_day, 1e6);
    row["reviews_per_day_p95"] = r.reviews_per_day_p95;
    row["knowledge"] = rounded(r.knowledge, 1e6);
    // Efficiency is a small quotient, so it keeps nine decimals instead of six.
    row["efficiency"] = rounded(r.efficiency, 1e9);
    row["reviews"] = rounded(r.reviews, 1e6);
    row["same_day_reviews"] = rounded(r.same_day_reviews, 1e6);
    row["relearning_answers"] = rounded(r.relearning_answers, 1e6);
    nlohmann::ordered_json grades = nlohmann::ordered_json::array();
    for (double g : r.grades) grades.push_back(rounded(g, 1e6));
    row["grade_shares"] = grades;
    row["days_cut_short"] = r.days_cut_short;
    row["recall_after_lapse"] = rounded(r.recall_after_lapse, 1e6);
    row["days_after_lapse"] = rounded(r.days_after_lapse, 1e6);
    if (r.engine) {
      row["test_error"] = rounded(r.engine->test_error, 1e6);
      row["test_error_threshold"] = rounded(r.engine->threshold, 1e6);
      row["user_cases"] = r.engine->user_cases;
    }
    all.push_back(row);
  }
  return all.dump() + "\n";
}

}  // namespace mnemara::sim
