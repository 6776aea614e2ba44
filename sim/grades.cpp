/*
 * Grades a simulated answer 0-5 from recall and its probability, maps grades to four-button
 * ratings, and draws a first-sight grade from cumulative cut points.
 */
#include "sim/grades.h"

namespace mnemara::sim {

int grade_for_recall(bool recalled, double probability) {
  if (recalled) {
    if (probability >= 0.95) return 5;
    return probability >= 0.70 ? 4 : 3;
  }
  if (probability >= 0.50) return 2;
  return probability >= 0.20 ? 1 : 0;
}

fsrs_rating rating_for_grade(int grade) {
  if (grade < lowest_passing_grade) return fsrs_rating::again;
  if (grade == 3) return fsrs_rating::hard;
  return grade == 4 ? fsrs_rating::good : fsrs_rating::easy;
}

// The cut points add up the shares: u = 0.30 gives grade 3.
int first_grade_for_draw(double u) {
  if (u < 0.24) return 2;
  if (u < 0.33) return 3;
  return u < 0.83 ? 4 : 5;
}

}  // namespace mnemara::sim
