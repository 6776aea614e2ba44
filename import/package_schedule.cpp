/*
 * Maps a studied card and its review log onto our schedule record. The due day and interval are
 * clamped first. Repetitions, grade and the last intervals then come from the log's answers, or
 * from the card alone when the log has none.
 */
#include "import/package_schedule.h"

#include <algorithm>

namespace mnemara {
namespace {

constexpr std::int64_t seconds_a_day = 86400;
// Due values this large are times of a learning step, not days.
constexpr std::int64_t first_due_time = 1'000'000'000;

// Clamps into 0..most before narrowing, so a negative or oversized value never wraps in the uint16
// cast.
std::uint16_t clamped(std::int64_t value, std::int64_t most) {
  return static_cast<std::uint16_t>(std::clamp<std::int64_t>(value, 0, most));
}

bool is_learning_step(const package_review& review) { return review.type == 0 || review.type == 2; }

// Only called on answers, so ease is 1 to 4 and indexes either table; e.g. ease 2 on a learning
// step under scheduler 1 gives 4, and anywhere else gives 3.
std::uint16_t grade_of(const package_review& review, int scheduler) {
  if (scheduler == 1 && is_learning_step(review)) {
    constexpr std::uint16_t three_buttons[] = {1, 4, 5, 5};
    return three_buttons[review.ease - 1];
  }
  constexpr std::uint16_t four_buttons[] = {1, 3, 4, 5};
  return four_buttons[review.ease - 1];
}

bool is_answer(const package_review& review) { return review.ease >= 1 && review.ease <= 4; }

}  // namespace

bool is_scheduled(const package_card& card) {
  return card.type != static_cast<int>(card_type::fresh) && card.queue != -1;
}

imported_schedule schedule_of(const package_card& card, const std::vector<package_review>& reviews,
                              const collection_days& days, int scheduler) {
  imported_schedule s;
  // A due at or past first_due_time is read as a time and goes through its date; a smaller one is
  // a collection day number.
  s.tm_t_rpt = clamped(days.our_day(card.due >= first_due_time ? days.date_at(card.due)
                                                               : days.date_of_day(card.due)),
                       65535);
  s.ivl = clamped(card.ivl, max_interval);

  std::vector<const package_review*> answers;
  for (const package_review& review : reviews)
    if (is_answer(review)) answers.push_back(&review);
  const auto reviewed = std::count_if(reviews.begin(), reviews.end(), [](const auto& review) {
    return review.type == 1 && is_answer(review);
  });
  s.rp = clamped(reviews.empty() ? card.reps : reviewed, max_repetitions);
  if (answers.empty()) {
    s.gr = card.type == static_cast<int>(card_type::relearning) ? 1 : 4;
    return s;
  }
  const package_review& last = *answers.back();
  s.gr = grade_of(last, scheduler);
  s.l_ivl = clamped(last.last_ivl, max_interval);
  if (answers.size() > 1) {
    const std::int64_t between = (last.time_ms - answers[answers.size() - 2]->time_ms) / 1000;
    // Rounds to the nearest day: answers 129,600 s apart give (129,600 + 43,200) / 86,400 = 2.
    s.rl_l_ivl = clamped((between + seconds_a_day / 2) / seconds_a_day, max_interval);
  }
  return s;
}

}  // namespace mnemara
