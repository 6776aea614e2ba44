// FSRS-6: the difficulty-stability-retrievability memory model and its
// long-term scheduler (whole days, no same-day learning steps, no fuzz).
#pragma once

#include <array>

namespace mnemara::sim {

constexpr int fsrs_weight_count = 21;

struct fsrs_parameters {
  std::array<double, fsrs_weight_count> w{};
  double desired_retention = 0.9;
  int maximum_interval = 36500;
};

// The published defaults with desired retention 0.9.
fsrs_parameters fsrs_default_parameters();
// The weights held to the bounds the reference package holds them to when it
// is given them (whole-day scheduling); the functions below take the weights
// as they are.
fsrs_parameters fsrs_clipped(fsrs_parameters p);

enum class fsrs_rating { again = 1, hard = 2, good = 3, easy = 4 };

struct fsrs_memory {
  double stability = 0;   // days until recall falls to 90 %
  double difficulty = 0;  // 1-10
};

// Probability of recall after elapsed_days with the given stability.
double fsrs_retrievability(const fsrs_parameters& p, double elapsed_days, double stability);
// The memory after the first rating of a new card.
fsrs_memory fsrs_first_memory(const fsrs_parameters& p, fsrs_rating rating);
// The memory after a review elapsed_days after the previous one. A stability
// below 0.001 or a difficulty outside 1-10 is taken at the nearest bound, a
// memory of zeros as a new card's.
fsrs_memory fsrs_next_memory(const fsrs_parameters& p, const fsrs_memory& memory,
                             double elapsed_days, fsrs_rating rating);
// Whole days for which recall stays at the desired retention, 1..maximum.
int fsrs_next_interval(const fsrs_parameters& p, double stability);

// A card as the scheduler keeps it.
struct fsrs_card {
  bool is_new = true;
  fsrs_memory memory;
  int last_review_day = 0;
  int scheduled_days = 0;  // the interval given at the last review
  int reps = 0;
  int lapses = 0;
};

// The card after a rating on `day`: its new memory and interval. A new card
// counts no elapsed days and its first "again" is no lapse; hard, good and
// easy each get at least a day more than the rating below, even past the
// maximum interval.
fsrs_card fsrs_review(const fsrs_parameters& p, const fsrs_card& card, int day, fsrs_rating rating);

}  // namespace mnemara::sim
