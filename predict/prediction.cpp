/*
 * Turns the network's answer into the interval to schedule: ann_interval encodes a question and
 * decodes the output, adjust_interval asks again for the neighbouring grades and bends the answer
 * between them, and next_interval spreads an uncorrected answer over nearby days, with pick_day
 * preferring days with fewer due reviews.
 */
#include "predict/prediction.h"

#include <algorithm>
#include <vector>

#include "calendar/calendar.h"
#include "core/database.h"
#include "core/random.h"
#include "core/records.h"
#include "core/today.h"
#include "predict/network.h"

namespace mnemara {
std::uint16_t ann_interval(std::uint16_t scheduled, std::uint16_t real, std::uint16_t repetitions,
                           std::uint16_t grade) {
  const ann_case question{scale_days(scheduled), scale_days(real), encode_repetitions(repetitions),
                          grade_input(grade), 0.0f};
  return decode_interval(ann_run(question, 0));
}

std::uint16_t adjust_between(std::uint16_t grade, std::uint16_t real, std::uint16_t x,
                             std::uint16_t up, std::uint16_t down) {
  const std::uint16_t g = grade;
  // Toward down <= x <= up, a day per round.
  const int rounds = x < 16 ? 3 : x / 4;
  for (int i = 0; i < rounds; ++i) {
    if (g < highest_grade && up < x) --x;
    if (g > 0 && down > x) ++x;
  }
  // Grade 0 ends strictly below the grade 1 answer, and the highest grade strictly above the
  // answer for the grade below it.
  if (g == 0 && x > 0 && up == x) --x;
  if (g == highest_grade && x < 2048 && down == x) ++x;

  // Against the days that really passed, at most three days.
  for (int step = 0; step < 3; ++step) {
    // Grades 0 and 1 shorten an answer longer than the days that passed, grade 4 lengthens a
    // shorter one, and the highest grade lengthens one that is not longer.
    if (g <= 1 && x > real) {
      --x;
    } else if (g == 4 && x < real) {
      ++x;
    } else if (g == highest_grade && x <= real) {
      ++x;
    }
  }
  if (g > 0 && g < highest_grade) {
    // x counts twice against the neighbours' mean: up = 30, down = 10, x = 18 gives 56 / 3 =
    // 18.67, cut to 18.
    const int blend = (up + down) / 2 + 2 * x;
    return static_cast<std::uint16_t>(static_cast<float>(blend) * 0.33333334f);
  }
  return x;
}

std::uint16_t adjust_interval(std::uint16_t scheduled, std::uint16_t real,
                              std::uint16_t repetitions, std::uint16_t grade, std::uint16_t x) {
  // At either end the missing neighbour is 0, and adjust_between does not read it.
  const std::uint16_t up =
      grade < highest_grade ? ann_interval(scheduled, real, repetitions, grade + 1) : 0;
  const std::uint16_t down = grade > 0 ? ann_interval(scheduled, real, repetitions, grade - 1) : 0;
  return adjust_between(grade, real, x, up, down);
}

namespace {

// Adds each day's count in first..last (first <= last) to its slot; slots
// count from window_start.
void count_days(std::uint16_t first, std::uint16_t last, std::uint16_t window_start,
                std::vector<std::uint32_t>& counts) {
  const auto end = db.day_index.upper_bound(last);
  for (auto day = db.day_index.lower_bound(first); day != end; ++day) {
    // The 16-bit cast wraps the slot: with window_start 65,530, day 2 lands in slot 8. Days absent
    // from the index keep 0.
    counts[static_cast<std::uint16_t>(day->first - window_start)] = day->second.count;
  }
}

}  // namespace

std::uint16_t pick_day(std::uint16_t lo, std::uint16_t hi) {
  if (hi < lo) return lo;
  const std::uint16_t today = get_today();
  const auto first = static_cast<std::uint16_t>(today + lo);
  const auto last = static_cast<std::uint16_t>(today + hi);
  // Each day's count from the list's day index, not from a walk. Day numbers
  // are 16-bit: a window that runs past 65,535 goes on at day 0.
  std::vector<std::uint32_t> counts(static_cast<std::size_t>(hi - lo) + 1);
  if (first <= last) {
    count_days(first, last, first, counts);
  } else {
    count_days(first, 0xffff, first, counts);
    count_days(0, last, first, counts);
  }
  const std::uint32_t busiest = *std::max_element(counts.begin(), counts.end());
  // Every day keeps a weight of at least 5, busier days less.
  std::uint32_t total = 0;
  // Counts 3, 0, 1 weigh 5, 8, 7, total 20: draws 0-4 pick lo, 5-12 lo + 1, and 13-19 lo + 2.
  for (std::uint32_t count : counts) total += busiest - count + 5;
  const auto r = static_cast<std::uint32_t>(random_below(total));
  std::uint32_t running = 0;
  for (std::size_t slot = 0; slot < counts.size(); ++slot) {
    running += busiest - counts[slot] + 5;
    if (running > r) return static_cast<std::uint16_t>(lo + slot);
  }
  return hi;
}

std::uint16_t next_interval(std::uint16_t scheduled, std::uint16_t real, std::uint16_t repetitions,
                            std::uint16_t grade) {
  const std::uint16_t x = ann_interval(scheduled, real, repetitions, grade);
  std::uint16_t y = adjust_interval(scheduled, real, repetitions, grade, x);
  // Only an answer that needed no correction is spread over +-10 %.
  if (y == x) {
    // x = 20 spreads over 18-22; x = 4 gives lo = hi = 4, so short intervals stay unspread.
    const auto lo = static_cast<std::uint16_t>(static_cast<float>(x) * 0.9f + 0.5f);
    const auto hi = std::min<std::uint16_t>(
        static_cast<std::uint16_t>(static_cast<float>(x) * 1.1f + 0.5f), max_interval);
    if (lo < hi) y = adjust_interval(scheduled, real, repetitions, grade, pick_day(lo, hi));
  }
  return std::min(y, max_interval);
}

int percent_diff(std::uint16_t a, std::uint16_t b) {
  const std::uint16_t big = std::max(a, b);
  const std::uint16_t small = std::min(a, b);
  if (small == 0) return 100;
  // The factors of 100 cancel, leaving small / big: 40 and 50 give 0.8, so 20 is returned.
  const float share = static_cast<float>(small) * 100.0f / (static_cast<float>(big) * 100.0f);
  return 100 - static_cast<int>(share * 100.0f + 0.5f);
}

}  // namespace mnemara
