/*
 * Runs every learner through the run's days in order: each day calls begin_day, introduces up to
 * per_day new items, asks for reviews until the scheduler has none or one item comes back too
 * often, then calls end_day. A learner_run keeps per-item flags for the current day and the day of
 * each item's last failed review, and adds its counts into a run_result shared by all learners.
 * simulate makes a fresh scheduler and learner for each learner index, then averages knowledge
 * over the learners.
 */
#include "sim/simulation.h"

#include <memory>

#include "sim/grades.h"
#include "sim/random_draws.h"
#include "sim/table_schedulers.h"

namespace mnemara::sim {
namespace {

// An item that comes back more often than this in one day ends the day's
// reviews: a scheduler that keeps asking for it would never finish.
constexpr int most_answers_a_day = 8;

std::unique_ptr<scheduler> make_scheduler(scheduler_kind kind, const run_options& options,
                                          std::uint64_t learner_index) {
  switch (kind) {
    case scheduler_kind::mnemara: {
      engine_options engine;
      engine.soft_limit = options.soft_limit;
      engine.passes_per_review = options.passes_per_review;
      engine.relearn = options.relearn;
      // The engine's seed is drawn from the run seed, the engine draw stream and the learner
      // index, so each learner's engine gets its own seed.
      engine.seed = static_cast<std::uint64_t>(
          uniform_draw({options.seed, draw_engine, learner_index}) * 0x7fffffff);
      return std::make_unique<engine_scheduler>(engine);
    }
    case scheduler_kind::sm2:
      return make_sm2_scheduler(options.items, options.soft_limit);
    case scheduler_kind::fsrs6:
      return make_fsrs6_scheduler(options.items, options.soft_limit);
    // The fixed kind leaves the switch and is built after it.
    case scheduler_kind::fixed:
      break;
  }
  return make_fixed_scheduler(options.items, options.soft_limit);
}

class learner_run {
 public:
  learner_run(scheduler& s, learner& l, const run_options& options, run_result& result)
      : scheduler_(s),
        learner_(l),
        options_(options),
        result_(result),
        answers_today_(static_cast<std::size_t>(options.items), 0),
        seen_today_(static_cast<std::size_t>(options.items), false),
        failed_today_(static_cast<std::size_t>(options.items), false),
        lapse_day_(static_cast<std::size_t>(options.items), no_lapse) {}

  void run() {
    int introduced = 0;
    for (int day = 0; day < options_.days; ++day) {
      scheduler_.begin_day(day);
      // The same-day flags are cleared before the first sights, so a new item's first sight
      // already counts as seen today.
      std::fill(seen_today_.begin(), seen_today_.end(), false);
      std::fill(failed_today_.begin(), failed_today_.end(), false);
      // introduced carries over between days, so with 2000 items and 20 per day, days 0 to 99
      // introduce items and later days only review.
      for (int n = 0; n < options_.per_day && introduced < options_.items; ++n, ++introduced) {
        const int grade = learner_.first_sight(introduced, day);
        scheduler_.introduce(introduced, day, grade);
        note_answer(introduced, grade < lowest_passing_grade);
      }
      review_day(day);
      scheduler_.end_day(day);
    }
    // Knowledge sums each introduced item's recall probability on day `days`, the day after the
    // last simulated one.
    for (int item = 0; item < introduced; ++item) {
      result_.knowledge += learner_.recall_probability(item, options_.days);
    }
  }

 private:
  void review_day(int day) {
    std::fill(answers_today_.begin(), answers_today_.end(), 0);
    day_figures& figures = result_.days[static_cast<std::size_t>(day)];
    long reviews = 0;
    while (const std::optional<int> item = scheduler_.next_review(day)) {
      int& answers = answers_today_[static_cast<std::size_t>(*item)];
      // The check comes before the increment, so an item is answered at most 8 times a day; the
      // ninth request ends the day without counting it or asking the scheduler for anything more.
      if (answers == most_answers_a_day) {
        ++result_.days_cut_short;
        break;
      }
      ++answers;
      const recall_event event = learner_.review(*item, day);
      note_answer(*item, !event.recalled);
      scheduler_.review(*item, day, event.grade);
      ++reviews;
      if (event.recalled) ++figures.recalled;
      ++result_.grades[static_cast<std::size_t>(event.grade)];
      follow_lapse(*item, day, event.recalled);
    }
    figures.reviews += reviews;
    // One entry is pushed for every learner and day, including days with no reviews.
    result_.learner_day_reviews.push_back(reviews);
  }

  // A first sight counts: a new item failed at once is relearnt the same day.
  void note_answer(int item, bool failed) {
    const auto index = static_cast<std::size_t>(item);
    // Only reviews reach follow_lapse, so a failed first sight raises relearning_answers but never
    // starts a lapse.
    if (seen_today_[index]) ++result_.same_day_reviews;
    if (failed_today_[index]) ++result_.relearning_answers;
    seen_today_[index] = true;
    if (failed) failed_today_[index] = true;
  }

  void follow_lapse(int item, int day, bool recalled) {
    int& lapse = lapse_day_[static_cast<std::size_t>(item)];
    // Only an answer on a later day closes a lapse. For example, an item failed on day 3 and
    // passed again on day 3 keeps lapse 3; a recall on day 7 then adds 4 days and one recalled
    // after-lapse review.
    if (lapse != no_lapse && day > lapse) {
      ++result_.after_lapse_reviews;
      result_.after_lapse_days += day - lapse;
      if (recalled) ++result_.after_lapse_recalled;
      lapse = no_lapse;
    }
    // A new failure restarts the lapse from today, including on the review that just closed an
    // earlier one.
    if (!recalled) lapse = day;
  }

  static constexpr int no_lapse = -1;

  scheduler& scheduler_;
  learner& learner_;
  const run_options& options_;
  run_result& result_;
  std::vector<int> answers_today_;  // reviews only, for the day's cut-off
  std::vector<bool> seen_today_;
  std::vector<bool> failed_today_;
  std::vector<int> lapse_day_;  // the day of the item's last failure
};

}  // namespace

run_result simulate(scheduler_kind kind, learner_model model, const run_options& options) {
  return simulate(
      [kind, &options](std::uint64_t learner_index) {
        return make_scheduler(kind, options, learner_index);
      },
      model, options);
}

run_result simulate(const scheduler_factory& make, learner_model model,
                    const run_options& options) {
  run_result result;
  result.learner = model;
  result.soft_limit = options.soft_limit;
  result.learners = options.learners;
  result.days.resize(static_cast<std::size_t>(options.days));
  for (int index = 0; index < options.learners; ++index) {
    const auto learner_index = static_cast<std::uint64_t>(index);
    learner person(model, options.seed, index, options.items);
    const std::unique_ptr<scheduler> s = make(learner_index);
    // Every learner overwrites the name, so the last learner's scheduler names the run.
    result.scheduler = s->name();
    learner_run(*s, person, options, result).run();
    // Only an engine scheduler yields figures, and each such learner replaces the previous one's.
    if (auto* engine = dynamic_cast<engine_scheduler*>(s.get())) result.engine = engine->figures();
  }
  result.knowledge /= options.learners;
  return result;
}

}  // namespace mnemara::sim
