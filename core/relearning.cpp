/*
 * Keeps the relearn-day choice in one process-wide variable; the grade and that choice decide
 * whether an answer counts as relearning and which interval it gets.
 */
#include "core/relearning.h"

#include <algorithm>

namespace mnemara {
namespace {

relearn_day relearn_setting = relearn_day::today;

bool is_failure(std::uint16_t grade) { return grade < first_passing_grade; }

}  // namespace

void set_relearn_day(relearn_day when) { relearn_setting = when; }

bool is_relearning(const element& e, std::uint16_t elapsed) {
  return elapsed == 0 && e.ivl == 0 && is_failure(e.gr);
}

std::uint16_t relearning_interval(std::uint16_t grade) {
  return is_failure(grade) && relearn_setting == relearn_day::today ? 0 : 1;
}

// With tomorrow chosen, a failed grade's interval of 0 becomes 1, while a passing grade or the
// today choice keeps n as given.
std::uint16_t failure_kept_from_today(std::uint16_t n, std::uint16_t grade) {
  if (!is_failure(grade) || relearn_setting == relearn_day::today) return n;
  return std::max<std::uint16_t>(n, 1);
}

}  // namespace mnemara
