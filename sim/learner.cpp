/*
 * Builds a simulated learner whose own weights and per-item factors all come from keyed
 * deterministic draws, then tracks each item's memory from its first sight through later reviews.
 * first_sight has to come before review or recall_probability for an item, because those read the
 * strength and last day it sets. A review draws recall from the current probability and grades it.
 * It then passes the result to the model A update, the FSRS memory step with this learner's
 * weights, or to the model B half-life update. Only after that does it move the last day and the
 * review count that keys the next draw.
 */
#include "sim/learner.h"

#include <algorithm>
#include <cmath>

#include "sim/grades.h"
#include "sim/random_draws.h"

namespace mnemara::sim {
namespace {

// Model B: the first half-life by first grade (0-5), in days, for an item
// of ease 1. A failed answer is shown, so it is relearnt: the half-life
// falls to a fraction of itself, but not below a first learning's.
constexpr double first_half_life[] = {0.7, 0.7, 0.7, 1.2, 2.0, 4.0};
// On recall, model B multiplies the half-life by 1 + 9 * ease * (1 - p)^0.8. With ease 1 and p =
// 0.5 that is 1 + 9 * 0.574, about 6.17 times.
constexpr double half_life_growth = 9.0;
constexpr double half_life_after_failure = 0.3;
constexpr double relearnt_half_life = 0.7;

// A learner's own weights: initial stabilities, the growth of stability on
// recall and its level after a lapse vary from person to person.
fsrs_parameters learner_weights(std::uint64_t seed, std::uint64_t learner_index) {
  fsrs_parameters p = fsrs_default_parameters();
  const double memory = lognormal_factor(0.2, {seed, draw_learner, learner_index, 0});
  // One shared factor scales the first four weights, so their ratios stay as in the defaults while
  // their level moves per learner.
  for (int i = 0; i < 4; ++i) p.w[static_cast<std::size_t>(i)] *= memory;
  p.w[8] += 0.15 * normal_draw({seed, draw_learner, learner_index, 8});
  p.w[11] *= lognormal_factor(0.15, {seed, draw_learner, learner_index, 11});
  // Clipping brings the jittered weights back inside the bounds the FSRS functions expect, for
  // example after a large negative shift of w[8].
  return fsrs_clipped(p);
}

}  // namespace

const char* learner_label(learner_model model) { return model == learner_model::dsr ? "A" : "B"; }

learner::learner(learner_model model, std::uint64_t seed, int learner_index, int item_count)
    : model_(model),
      seed_(seed),
      learner_index_(static_cast<std::uint64_t>(learner_index)),
      weights_(learner_weights(seed, learner_index_)),
      items_(static_cast<std::size_t>(item_count)) {
  // A single skill factor per learner multiplies every item's ease, so learners differ across all
  // their items. Ease is then held to 0.3-3.0.
  const double skill = lognormal_factor(0.15, {seed, draw_learner, learner_index_, 100});
  for (std::size_t i = 0; i < items_.size(); ++i) {
    item_memory& m = items_[i];
    // Sub-keys 0, 1 and 2 keep the three draws of one item apart.
    m.stability_factor = lognormal_factor(0.3, {seed, draw_item, learner_index_, i, 0});
    m.difficulty_shift = 1.5 * normal_draw({seed, draw_item, learner_index_, i, 1});
    m.ease = std::clamp(skill * lognormal_factor(0.35, {seed, draw_item, learner_index_, i, 2}),
                        0.3, 3.0);
  }
}

int learner::first_sight(int item, int day) {
  item_memory& m = items_[static_cast<std::size_t>(item)];
  const auto key = static_cast<std::uint64_t>(item);
  const int grade =
      first_grade_for_draw(uniform_draw({seed_, draw_first_grade, learner_index_, key}));
  m.seen = true;
  m.last_day = day;
  if (model_ == learner_model::dsr) {
    const fsrs_memory first = fsrs_first_memory(weights_, rating_for_grade(grade));
    // Under model A the stability is the rating's first stability scaled by the item's factor. The
    // difficulty gets the item's shift and is clamped to 1-10.
    m.strength = first.stability * m.stability_factor;
    m.difficulty = std::clamp(first.difficulty + m.difficulty_shift, 1.0, 10.0);
  } else {
    // A failed first grade (0-2) gives 0.7 days times ease.
    m.strength = first_half_life[grade] * m.ease;
  }
  return grade;
}

double learner::recall_probability(int item, int day) const {
  const item_memory& m = items_[static_cast<std::size_t>(item)];
  // A day before last_day counts as zero elapsed days, not as a negative gap.
  const double elapsed = std::max(0, day - m.last_day);
  if (model_ == learner_model::dsr) return fsrs_retrievability(weights_, elapsed, m.strength);
  // Recall is 0.5 when elapsed equals strength and 0.25 at twice it.
  return std::exp2(-elapsed / m.strength);
}

recall_event learner::review(int item, int day) {
  item_memory& m = items_[static_cast<std::size_t>(item)];
  recall_event event;
  event.probability = recall_probability(item, day);
  const auto key = static_cast<std::uint64_t>(item);
  // The recall draw is keyed by the review count, not the day, so the k-th review draws the same
  // uniform on whatever day a scheduler places it.
  const auto review = static_cast<std::uint64_t>(m.reviews);
  event.recalled =
      uniform_draw({seed_, draw_recall, learner_index_, key, review}) < event.probability;
  event.grade = grade_for_recall(event.recalled, event.probability);
  if (model_ == learner_model::dsr) {
    update_dsr(m, day - m.last_day, event);
  } else {
    update_half_life(m, event);
  }
  // last_day moves only after the update, because the update needs the gap since the previous
  // answer.
  m.last_day = day;
  ++m.reviews;
  return event;
}

void learner::update_dsr(item_memory& m, int elapsed, const recall_event& event) const {
  const fsrs_memory next = fsrs_next_memory(weights_, {m.strength, m.difficulty}, elapsed,
                                            rating_for_grade(event.grade));
  m.strength = next.stability;
  m.difficulty = next.difficulty;
}

void learner::update_half_life(item_memory& m, const recall_event& event) const {
  if (event.recalled) {
    m.strength *= 1.0 + half_life_growth * m.ease * std::pow(1.0 - event.probability, 0.8);
  } else {
    // A failure keeps the larger of 30 % of the old half-life and 0.7 days times ease. With ease
    // 1, 10 days falls to 3 days, and 1 day rises to 0.7.
    m.strength = std::max(relearnt_half_life * m.ease, m.strength * half_life_after_failure);
  }
}

}  // namespace mnemara::sim
