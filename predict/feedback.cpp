// Turning the outcome of an interval into a training case when the network
// was wrong about it.
#include <array>

#include "core/error_log.h"
#include "core/records.h"
#include "predict/case_store.h"
#include "predict/prediction.h"

namespace mnemara {
namespace {

// The share of the observed interval that each grade says would have been
// right.
constexpr std::array<float, grade_count> grade_factors{0.4f, 0.6f, 0.8f, 0.9f, 1.0f, 1.25f};

// Most a late review may differ from the scheduled interval, in percent, for
// grades 0-3, before its outcome says nothing about that interval.
constexpr std::array<int, 4> late_tolerance{2, 3, 4, 5};

// The interval a telling grade observed.
std::optional<std::uint16_t> observed_interval(std::uint16_t g, std::uint16_t scheduled,
                                               std::uint16_t real) {
  const auto midway = static_cast<std::uint16_t>((scheduled + real) / 2);
  if (g <= 3) {
    if (real > scheduled && percent_diff(real, scheduled) > late_tolerance[g]) return std::nullopt;
    return g > 0 && real > scheduled ? midway : real;
  }
  if (g == 4) return midway;
  if (real < scheduled && percent_diff(scheduled, real) > 2) return std::nullopt;
  return real;
}

// Whether target t agrees with the grade the question itself was given.
bool contradicts_previous_grade(std::uint16_t t, std::uint16_t l_ivl, std::uint16_t rl_l_ivl,
                                std::uint16_t gr) {
  if (gr <= 1) return t > rl_l_ivl;
  if (gr == 4) return t < rl_l_ivl && t < l_ivl;
  if (gr == highest_grade) return t <= rl_l_ivl && t <= l_ivl;
  return false;
}

}  // namespace

std::optional<std::uint16_t> feedback_target(std::uint16_t g, std::uint16_t scheduled,
                                             std::uint16_t real) {
  if (g > highest_grade) return std::nullopt;
  const std::optional<std::uint16_t> x = observed_interval(g, scheduled, real);
  if (!x) return std::nullopt;
  // Through 32 bits: 1.25 x of a 16-bit day count does not fit in 16.
  auto target = static_cast<std::uint16_t>(
      static_cast<std::uint32_t>(grade_factors[g] * static_cast<float>(*x) + 0.5f));
  if (g == highest_grade && target <= scheduled) ++target;
  return target;
}

int feedback_to_ann(std::uint16_t l_ivl, std::uint16_t rl_l_ivl, std::uint16_t rp, std::uint16_t gr,
                    std::uint16_t scheduled, std::uint16_t real, std::uint16_t g) {
  last_feedback_added = 0;
  if (real == 0) return 1;
  if (g > highest_grade) {
    error_log("ERROR: feedback_to_ann(): default case\n");
    return 1;
  }
  const std::optional<std::uint16_t> telling = feedback_target(g, scheduled, real);
  if (!telling) return 1;
  std::uint16_t target = *telling;

  const std::uint16_t now = next_interval(l_ivl, rl_l_ivl, rp, gr);
  if (now == target || percent_diff(now, target) < 4) return 0;  // close enough already

  const std::uint16_t adjusted = adjust_interval(l_ivl, rl_l_ivl, rp, gr, target);
  if (adjusted != target) {
    if ((adjusted < now && now < target) || (target < now && now < adjusted)) return 1;
    target = static_cast<std::uint16_t>(static_cast<float>(3 * target + adjusted) * 0.25f + 0.5f);
  }
  if (contradicts_previous_grade(target, l_ivl, rl_l_ivl, gr)) return 0;

  append_ucase({scale_days(l_ivl), scale_days(rl_l_ivl), encode_repetitions(rp), grade_input(gr),
                scale_days(target)});
  last_feedback_added = 1;
  return 0;
}

}  // namespace mnemara
