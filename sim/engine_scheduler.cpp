/*
 * Runs the real engine behind the simulator's scheduler interface. The constructor makes the
 * process-wide engine a fresh one: UTC as the zone, a clock hook that reads state_->now, an empty
 * database with a root category, and a temporary data directory. The destructor undoes each of
 * these. Time moves only through begin_day, which sets a day's morning, and advance_clock, which
 * adds seconds_per_answer after each answer. item_of and element_of translate between the
 * simulator's item numbers and engine elements in both directions.
 */
#include "sim/engine_scheduler.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "calendar/calendar.h"
#include "core/category_tree.h"
#include "core/data_dir.h"
#include "core/database.h"
#include "core/queue.h"
#include "core/random.h"
#include "core/records.h"
#include "core/scheduling.h"
#include "core/today.h"
#include "platform/clock.h"
#include "predict/case_store.h"
#include "predict/prediction.h"

namespace mnemara::sim {
namespace {

// Day 0 begins 2026-01-05 08:00 UTC; the zone is UTC so that runs agree
// everywhere.
constexpr std::int64_t first_morning = 1767600000;
constexpr std::int64_t seconds_per_day = 86400;
// What one answer takes, so that the relearning delay of failed new items
// passes as it would.
constexpr std::int64_t seconds_per_answer = 20;

// Clears the engine's element memory, queue, taken list and categories before resetting db. It
// runs at both construction and destruction, so one scheduler after another starts empty.
void empty_database() {
  erase_memory_after_ll();
  free_queue();
  free_taken_list();
  free_categories();
  db = database_state{};
}

// An empty data directory of its own: the engine starts on its built-in
// cases and default weights, as on a new device.
std::filesystem::path make_empty_directory() {
  // mkdtemp replaces the trailing X's in place, which is why the pattern is a mutable string. A
  // failure throws with errno as the error code.
  std::string pattern = (std::filesystem::temp_directory_path() / "mnemara-sim-XXXXXX").string();
  if (!::mkdtemp(pattern.data()))
    throw std::filesystem::filesystem_error("mkdtemp", pattern,
                                            std::error_code(errno, std::generic_category()));
  return pattern;
}

}  // namespace

struct engine_scheduler::state {
  std::filesystem::path data_dir;
  std::int64_t now = first_morning;
  std::unordered_map<const element*, int> item_of;
  std::vector<element*> element_of;
};

engine_scheduler::engine_scheduler(const engine_options& options)
    : options_(options), state_(std::make_unique<state>()) {
  ::setenv("TZ", "UTC0", 1);
  reset_time_zone_cache();
  // The hook holds a raw pointer into state_. The destructor resets the hook in its body, before
  // state_ is freed.
  platform::set_clock_hook([s = state_.get()] { return s->now; });
  empty_database();
  create_root_category();
  db.categories_ordered = true;
  db.time_of_start = static_cast<std::uint32_t>(first_morning);
  state_->data_dir = make_empty_directory();
  set_data_dir(state_->data_dir.c_str());
  lu_nn_init();
  seed_random_below(static_cast<unsigned>(options.seed));
  set_relearn_day(options.relearn);
}

engine_scheduler::~engine_scheduler() {
  shutdown_ann(0);
  set_relearn_day(relearn_day::today);
  empty_database();
  platform::set_clock_hook({});
  std::error_code ignored;
  std::filesystem::remove_all(state_->data_dir, ignored);
}

void engine_scheduler::begin_day(int day) {
  // Day 3, for example, starts at first_morning + 3 × 86400 = first_morning + 259200.
  state_->now = first_morning + std::int64_t{day} * seconds_per_day;
  // As the window does when it opens with a soft limit.
  if (options_.soft_limit > 0) reduce_today_load(options_.soft_limit);
}

void engine_scheduler::introduce(int item, int, int grade) {
  const std::string number = std::to_string(item);
  // Item 7 gets the texts "q7" and "a7".
  element* e = new_element(static_cast<std::uint16_t>(grade), "q" + number, "a" + number, 0);
  state_->item_of[e] = item;
  // element_of grows to fit the item number; slots of items not yet introduced stay null.
  if (state_->element_of.size() <= static_cast<std::size_t>(item))
    state_->element_of.resize(static_cast<std::size_t>(item) + 1);
  state_->element_of[static_cast<std::size_t>(item)] = e;
  advance_clock();
  train();
}

std::optional<int> engine_scheduler::next_review(int) {
  const element* e = next_element(nullptr, false);
  if (!e) return std::nullopt;
  // at throws std::out_of_range for an element that introduce did not create.
  return state_->item_of.at(e);
}

void engine_scheduler::review(int item, int, int grade) {
  element* e = state_->element_of[static_cast<std::size_t>(item)];
  const std::uint16_t today = get_today();
  engine_grade event;
  // scheduled and elapsed are read before grade_element, and repetitions after it.
  event.scheduled = e->ivl;
  event.elapsed = static_cast<std::uint16_t>(e->ivl - e->tm_t_rpt + today);
  event.grade = static_cast<std::uint16_t>(grade);
  event.interval = grade_element(e, event.grade);
  event.repetitions = e->rp;
  event.weights = &ann_weights;
  if (observer_) observer_(event);
  advance_clock();
  train();
}

void engine_scheduler::end_day(int) {
  // As closing the program does at the end of a day's work.
  optimize_ucases();
}

engine_figures engine_scheduler::figures() const {
  // User cases are the total case count minus the built-in ones.
  return {TestError, ann_threshold(), case_count() - builtin_count()};
}

void engine_scheduler::advance_clock() { state_->now += seconds_per_answer; }

void engine_scheduler::train() {
  // A passes_per_review of zero or less trains nothing.
  for (int pass = 0; pass < options_.passes_per_review; ++pass) ann_train_pass();
}

}  // namespace mnemara::sim
