#include "sim/sm2.h"

#include <algorithm>
#include <cmath>

namespace mnemara::sim {

namespace {

constexpr double minimum_easiness = 1.3;

int next_interval(const sm2_card& card, int grade) {
  if (grade < 3 || card.repetitions == 0) return 1;
  if (card.repetitions == 1) return 6;
  return static_cast<int>(std::round(card.interval * card.easiness));
}

// Changed on every grade, failures included, and never capped above: the
// reference package does both.
double next_easiness(double easiness, int grade) {
  const int miss = 5 - grade;
  return std::max(minimum_easiness, easiness + (0.1 - miss * (0.08 + miss * 0.02)));
}

}  // namespace

sm2_card sm2_review(const sm2_card& card, int grade) {
  sm2_card next;
  next.interval = next_interval(card, grade);  // with the easiness before this grade
  next.repetitions = grade < 3 ? 0 : card.repetitions + 1;
  next.easiness = next_easiness(card.easiness, grade);
  return next;
}

}  // namespace mnemara::sim
