// The classic SM-2 schedule: easiness factor and interval after each grade.
#pragma once

namespace mnemara::sim {

struct sm2_card {
  int repetitions = 0;    // successful reviews in a row
  double easiness = 2.5;  // never below 1.3
  int interval = 0;       // days until the next review
};

// The card after grade 0-5 (below 3 is a failure). The interval grows by the
// easiness held before the grade; a failure lowers the easiness too.
sm2_card sm2_review(const sm2_card& card, int grade);

}  // namespace mnemara::sim
