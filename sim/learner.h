// Simulated learners: what each remembers of every item and how that
// changes with a review. Two memory models, because a learner built on one
// scheduler's own model flatters that scheduler:
//  A  the difficulty-stability-retrievability model, with its weights drawn
//     around the published defaults per learner and its difficulty and
//     stability per item;
//  B  a model no scheduler assumes: exponential forgetting with a half-life
//     that grows on each recall by more the less likely the recall was
//     (spacing effect), scaled by the item's ease, and falls to 30 % on a
//     failure.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/fsrs.h"

namespace mnemara::sim {

enum class learner_model { dsr, half_life };

// "A" or "B".
const char* learner_label(learner_model model);

struct recall_event {
  bool recalled = false;
  double probability = 0;
  int grade = 0;
};

class learner {
 public:
  learner(learner_model model, std::uint64_t seed, int learner_index, int item_count);

  // The item is learnt for the first time on `day`; returns the grade given.
  int first_sight(int item, int day);
  // Recall probability on `day` of an item already seen.
  double recall_probability(int item, int day) const;
  // Answers the item on `day`: recall is drawn, memory updated.
  recall_event review(int item, int day);

  bool seen(int item) const { return items_[static_cast<std::size_t>(item)].seen; }

 private:
  struct item_memory {
    bool seen = false;
    int last_day = 0;
    int reviews = 0;              // keys the recall draw of each review
    double strength = 0;          // A: stability; B: half-life, in days
    double difficulty = 0;        // A: difficulty 1-10
    double ease = 1;              // B: growth scale
    double stability_factor = 1;  // A: the item's deviation from the mean
    double difficulty_shift = 0;  // A
  };

  void update_dsr(item_memory& m, int elapsed, const recall_event& event) const;
  void update_half_life(item_memory& m, const recall_event& event) const;

  learner_model model_;
  std::uint64_t seed_;
  std::uint64_t learner_index_;
  fsrs_parameters weights_;  // model A
  std::vector<item_memory> items_;
};

}  // namespace mnemara::sim
