/*
 * Computes a card's memory state, stability and difficulty, and its next interval from a rating of
 * 1 to 4. fsrs_review is the entry point: memories_after computes the memory each of the four
 * ratings would give, ordered_intervals turns those into strictly increasing day counts, and the
 * chosen rating's memory and interval go into the returned card. Values pass through 8-decimal
 * rounding and clamps at nearly every step. fsrs_clipped bounds caller-given weights.
 */
#include "sim/fsrs.h"

#include <algorithm>
#include <cmath>
#include <utility>

// Follows the reference package's long-term scheduler step by step,
// including where it rounds intermediate values to 8 decimals, so that
// intervals come out the same to the day.
namespace mnemara::sim {

namespace {

constexpr double stability_min = 1e-3;
constexpr double stability_max = 36500;
constexpr double first_stability_min = 0.1;
// A default-constructed memory marks a card never reviewed; is_first compares against it.
constexpr fsrs_memory no_memory{};

// Math.round: halves go up, also below zero.
double round_half_up(double x) {
  const double down = std::floor(x);
  return x - down >= 0.5 ? down + 1 : down;
}

double round8(double x) { return round_half_up(x * 1e8) / 1e8; }

// Maps NaN to the lower bound.
double clamp(double x, double low, double high) { return std::min(high, std::max(low, x)); }

double weight(const fsrs_parameters& p, int index) { return p.w[static_cast<std::size_t>(index)]; }

double decay(const fsrs_parameters& p) { return -weight(p, 20); }

// Chosen so that recall is 90 % when elapsed days equal the stability.
double decay_factor(const fsrs_parameters& p) {
  // From R = (1 + f·t / s)^decay, setting t = s and R = 0.9 gives f = 0.9^(1/decay) − 1, written
  // here as exp(log(0.9) / decay) − 1.
  return round8(std::exp(std::pow(decay(p), -1) * std::log(0.9)) - 1);
}

double interval_modifier(const fsrs_parameters& p) {
  // Solving R(t) = desired_retention for t gives s × (desired^(1/decay) − 1) / factor. At a
  // desired retention of 0.9 the modifier is 1, so the interval is about the stability in days.
  return round8((std::pow(p.desired_retention, 1 / decay(p)) - 1) / decay_factor(p));
}

double initial_difficulty(const fsrs_parameters& p, fsrs_rating rating) {
  const int grade = static_cast<int>(rating);
  // For again (grade 1) the exponential term is e^0 = 1, so the initial difficulty is exactly
  // w[4].
  return round8(weight(p, 4) - std::exp((grade - 1) * weight(p, 5)) + 1);
}

// Moves towards the initial difficulty of an easy first rating, unclamped
// as the package does (below 1 with the default weights).
double next_difficulty(const fsrs_parameters& p, double difficulty, fsrs_rating rating) {
  // Good (3) gives a zero delta; easy lowers difficulty, while hard and again raise it. The (10 −
  // D) / 9 factor shrinks rises as D nears 10. w[7] then pulls the result a little towards easy's
  // initial difficulty.
  const double delta = -weight(p, 6) * (static_cast<int>(rating) - 3);
  const double damped = difficulty + round8(delta * (10 - difficulty) / 9);
  const double target = initial_difficulty(p, fsrs_rating::easy);
  return clamp(round8(weight(p, 7) * target + (1 - weight(p, 7)) * damped), 1, 10);
}

double recall_stability(const fsrs_parameters& p, const fsrs_memory& m, double r,
                        fsrs_rating rating) {
  // Good uses neither factor; hard scales growth by w[15] and easy by w[16].
  const double hard_penalty = rating == fsrs_rating::hard ? weight(p, 15) : 1;
  const double easy_bonus = rating == fsrs_rating::easy ? weight(p, 16) : 1;
  const double s = m.stability;
  // Growth shrinks as stability rises, through s^-w[9], and grows as retrievability falls. At r =
  // 1 the term exp(0) − 1 is zero, so stability stays the same.
  const double growth = std::exp(weight(p, 8)) * (11 - m.difficulty) * std::pow(s, -weight(p, 9)) *
                        (std::exp((1 - r) * weight(p, 10)) - 1) * hard_penalty * easy_bonus;
  return round8(clamp(s * (1 + growth), stability_min, stability_max));
}

// Never above the stability before the lapse.
double lapse_stability(const fsrs_parameters& p, const fsrs_memory& m, double r) {
  const double s = m.stability;
  const double after =
      round8(clamp(weight(p, 11) * std::pow(m.difficulty, -weight(p, 12)) *
                       (std::pow(s + 1, weight(p, 13)) - 1) * std::exp((1 - r) * weight(p, 14)),
                   stability_min, stability_max));
  // With after as the upper bound, the clamp yields the smaller of after and the old stability.
  return clamp(round8(s), stability_min, after);
}

bool is_first(const fsrs_memory& m) {
  return m.stability == no_memory.stability && m.difficulty == no_memory.difficulty;
}

// Hard is at least a day longer than again, good than hard, easy than good,
// even past the maximum interval.
std::array<int, 4> ordered_intervals(const fsrs_parameters& p,
                                     const std::array<fsrs_memory, 4>& memories) {
  std::array<int, 4> days{};
  for (std::size_t i = 0; i < days.size(); ++i) {
    days[i] = fsrs_next_interval(p, memories[i].stability);
  }
  // First caps again at hard's interval, then pushes each later one to at least one day past its
  // predecessor. For example, [3, 3, 5, 5] becomes [3, 4, 5, 6].
  days[0] = std::min(days[0], days[1]);
  for (std::size_t i = 1; i < days.size(); ++i) days[i] = std::max(days[i], days[i - 1] + 1);
  return days;
}

std::array<fsrs_memory, 4> memories_after(const fsrs_parameters& p, const fsrs_card& card,
                                          int elapsed_days) {
  std::array<fsrs_memory, 4> memories;
  for (int grade = 1; grade <= 4; ++grade) {
    const auto rating = static_cast<fsrs_rating>(grade);
    // A new card takes its first memory whatever the elapsed days.
    memories[static_cast<std::size_t>(grade - 1)] =
        card.is_new ? fsrs_first_memory(p, rating)
                    : fsrs_next_memory(p, card.memory, elapsed_days, rating);
  }
  return memories;
}

}  // namespace

fsrs_parameters fsrs_default_parameters() {
  return {{0.212,  1.2931, 2.3065, 8.2956, 6.4133, 0.8334, 3.0194, 0.001,  1.8722, 0.1666, 0.796,
           1.4835, 0.0614, 0.2629, 1.6483, 0.6014, 1.8729, 0.5425, 0.0912, 0.0658, 0.1542},
          0.9,
          36500};
}

fsrs_parameters fsrs_clipped(fsrs_parameters p) {
  // One bound pair per weight index; a NaN weight goes to its lower bound.
  static constexpr std::array<std::pair<double, double>, fsrs_weight_count> bounds{{
      {0.001, 100},  {0.001, 100},  {0.001, 100}, {0.001, 100}, {1, 10},      {0.001, 4},
      {0.001, 4},    {0.001, 0.75}, {0, 4.5},     {0, 0.8},     {0.001, 3.5}, {0.001, 5},
      {0.001, 0.25}, {0.001, 0.9},  {0, 4},       {0, 1},       {1, 6},       {0, 2},
      {0, 2},        {0, 0.8},      {0.1, 0.8},
  }};
  for (std::size_t i = 0; i < bounds.size(); ++i) {
    p.w[i] = clamp(p.w[i], bounds[i].first, bounds[i].second);
  }
  return p;
}

double fsrs_retrievability(const fsrs_parameters& p, double elapsed_days, double stability) {
  // Negative elapsed days count as 0, and the stability floor keeps the division finite.
  const double t = std::max(0.0, elapsed_days);
  const double s = std::max(stability_min, stability);
  return round8(std::pow(1 + decay_factor(p) * t / s, decay(p)));
}

fsrs_memory fsrs_first_memory(const fsrs_parameters& p, fsrs_rating rating) {
  // The first stability is w[0] for again through w[3] for easy, but never below 0.1.
  const double stability = weight(p, static_cast<int>(rating) - 1);
  return {std::max(first_stability_min, stability), clamp(initial_difficulty(p, rating), 1, 10)};
}

fsrs_memory fsrs_next_memory(const fsrs_parameters& p, const fsrs_memory& memory,
                             double elapsed_days, fsrs_rating rating) {
  // A memory equal to the empty one takes the first-review path, even for a card not marked new.
  if (is_first(memory)) return fsrs_first_memory(p, rating);
  // The incoming memory is clamped into range again before use.
  const fsrs_memory m{std::max(stability_min, memory.stability), clamp(memory.difficulty, 1, 10)};
  const double r = fsrs_retrievability(p, elapsed_days, m.stability);
  const double stability =
      rating == fsrs_rating::again ? lapse_stability(p, m, r) : recall_stability(p, m, r, rating);
  return {stability, next_difficulty(p, m.difficulty, rating)};
}

int fsrs_next_interval(const fsrs_parameters& p, double stability) {
  // Rounded half up and kept between 1 and maximum_interval, where a maximum below 1 counts as 1.
  const double days = round_half_up(stability * interval_modifier(p));
  return static_cast<int>(clamp(days, 1, std::max(1, p.maximum_interval)));
}

fsrs_card fsrs_review(const fsrs_parameters& p, const fsrs_card& card, int day,
                      fsrs_rating rating) {
  // A new card counts no elapsed days; later ones count calendar days.
  const int elapsed_days = card.is_new ? 0 : std::max(0, day - card.last_review_day);
  const auto memories = memories_after(p, card, elapsed_days);
  const auto intervals = ordered_intervals(p, memories);
  const auto chosen = static_cast<std::size_t>(static_cast<int>(rating) - 1);

  fsrs_card next = card;
  next.memory = memories[chosen];
  next.scheduled_days = intervals[chosen];
  next.last_review_day = day;
  next.reps += 1;
  // reps grows on every review; lapses only when a card that is not new is rated again.
  if (!card.is_new && rating == fsrs_rating::again) next.lapses += 1;
  next.is_new = false;
  return next;
}

}  // namespace mnemara::sim
