// How a simulated learner grades an answer, the same for every scheduler:
// from whether the item was recalled and how likely recall was.
//
//   recalled, probability >= 0.95   5  (bright)
//   recalled, probability >= 0.70   4  (good)
//   recalled, below that            3  (recalled with effort)
//   failed,   probability >= 0.50   2  (almost)
//   failed,   probability >= 0.20   1  (familiar once shown)
//   failed,   below that            0  (blackout)
#pragma once

#include "sim/fsrs.h"

namespace mnemara::sim {

constexpr int lowest_passing_grade = 3;

int grade_for_recall(bool recalled, double probability);

// The four-button rating a 0-5 grade stands for: 0-2 again, 3 hard, 4 good,
// 5 easy.
fsrs_rating rating_for_grade(int grade);

// The grade of an item's first sight, drawn from u in [0, 1) with the
// shares learners give new cards: 24 % fail, 9 % hard, 50 % good, 17 % easy.
int first_grade_for_draw(double u);

}  // namespace mnemara::sim
