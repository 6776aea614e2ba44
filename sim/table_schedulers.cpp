/*
 * Schedules items from a table of due days, taking each interval from a policy that updates the
 * item's own card record and returns a number of days. begin_day may first postpone due items
 * under a soft limit, then queues every item due by today, the longest overdue first. next_review
 * pops that queue, and review reschedules an item exactly as introduce does. An item answered
 * during the day is not queued again that day, so it waits for a later begin_day. The SM-2, FSRS-6
 * and doubling schedulers differ only in their card type and policy.
 */
#include "sim/table_schedulers.h"

#include <algorithm>
#include <deque>
#include <map>
#include <utility>
#include <vector>

#include "sim/fsrs.h"
#include "sim/grades.h"
#include "sim/sm2.h"

namespace mnemara::sim {
namespace {

// Marks items not yet introduced, which are left out of due lists and load counts.
constexpr int never = -1;

// Due days and the day's review list; the card record is the policy's own.
template <typename card, typename policy>
class table_scheduler : public scheduler {
 public:
  table_scheduler(std::string name, int item_count, std::uint32_t soft_limit, policy rule)
      : name_(std::move(name)),
        soft_limit_(soft_limit),
        rule_(std::move(rule)),
        cards_(static_cast<std::size_t>(item_count)),
        due_(static_cast<std::size_t>(item_count), never),
        reviewed_(static_cast<std::size_t>(item_count), never) {}

  std::string name() const override { return name_; }

  void begin_day(int day) override {
    if (soft_limit_ > 0) reduce_load(day);
    today_.clear();
    for (const auto& [day_due, item] : due_items(day)) today_.push_back(item);
  }

  void introduce(int item, int day, int grade) override {
    const auto slot = static_cast<std::size_t>(item);
    // The new due day is the answer day plus the policy's interval, measured from the day of this
    // answer.
    due_[slot] = day + rule_(cards_[slot], day, grade);
    reviewed_[slot] = day;
  }

  std::optional<int> next_review(int) override {
    if (today_.empty()) return std::nullopt;
    const int item = today_.front();
    today_.pop_front();
    return item;
  }

  void review(int item, int day, int grade) override { introduce(item, day, grade); }

  void end_day(int) override {}

 private:
  // (due day, item) of every item due on `day`, the longest overdue first.
  std::vector<std::pair<int, int>> due_items(int day) const {
    std::vector<std::pair<int, int>> due;
    for (std::size_t item = 0; item < due_.size(); ++item) {
      if (due_[item] != never && due_[item] <= day) due.emplace_back(due_[item], item);
    }
    // Pairs sort by due day and then by item index, so ties go to the lower index.
    std::sort(due.begin(), due.end());
    return due;
  }

  void reduce_load(int day) {
    const std::vector<std::pair<int, int>> due = due_items(day);
    std::size_t remaining = due.size();
    if (remaining < soft_limit_) return;
    // Each day's load as it was before anything moved.
    std::map<int, std::uint32_t> load;
    // Moves never raise these counts, so each room test uses the original load of the target day.
    for (int due_day : due_) {
      if (due_day > day) ++load[due_day];
    }
    // The first pass tries a 1.25 stretch on every due item; the second tries 1.5 on those still
    // due.
    for (const double stretch : {1.25, 1.5}) {
      for (const auto& [day_due, item] : due) {
        if (remaining <= soft_limit_) return;
        remaining -= postpone(static_cast<std::size_t>(item), stretch, day, load) ? 1 : 0;
      }
    }
  }

  bool postpone(std::size_t item, double stretch, int day, std::map<int, std::uint32_t>& load) {
    if (due_[item] > day) return false;  // moved by the first stretch
    const int interval = due_[item] - reviewed_[item];
    // Rounds half up. Reviewed on day 10 and due on day 18 gives interval 8, stretch 1.25 gives
    // 10, and the item moves to day 20; an interval of 1 gives 1 at 1.25 and is refused, but gives
    // 2 at 1.5.
    const int longer = static_cast<int>(interval * stretch + 0.5);
    const int moved_to = reviewed_[item] + longer;
    // An item long overdue can stay due: reviewed on day 0, due on day 8 and met on day 12, it
    // stretches to day 10, then to day 12, and both are refused.
    if (longer <= interval || moved_to <= day || load[moved_to] >= soft_limit_) return false;
    due_[item] = moved_to;
    return true;
  }

  std::string name_;
  std::uint32_t soft_limit_;
  policy rule_;
  std::vector<card> cards_;
  std::vector<int> due_;
  std::vector<int> reviewed_;  // the day of the last answer
  std::deque<int> today_;
};

template <typename card, typename policy>
std::unique_ptr<scheduler> make_table(std::string name, int item_count, std::uint32_t soft_limit,
                                      policy rule) {
  return std::make_unique<table_scheduler<card, policy>>(std::move(name), item_count, soft_limit,
                                                         std::move(rule));
}

struct doubling_card {
  int interval = 0;
};

}  // namespace

std::unique_ptr<scheduler> make_sm2_scheduler(int item_count, std::uint32_t soft_limit) {
  return make_table<sm2_card>("sm2", item_count, soft_limit, [](sm2_card& c, int, int grade) {
    c = sm2_review(c, grade);
    return c.interval;
  });
}

std::unique_ptr<scheduler> make_fsrs6_scheduler(int item_count, std::uint32_t soft_limit) {
  const fsrs_parameters parameters = fsrs_default_parameters();
  return make_table<fsrs_card>("fsrs6", item_count, soft_limit,
                               [parameters](fsrs_card& c, int day, int grade) {
                                 c = fsrs_review(parameters, c, day, rating_for_grade(grade));
                                 return c.scheduled_days;
                               });
}

std::unique_ptr<scheduler> make_fixed_scheduler(int item_count, std::uint32_t soft_limit) {
  return make_table<doubling_card>(
      "fixed", item_count, soft_limit, [](doubling_card& c, int, int grade) {
        const bool passed = grade >= lowest_passing_grade;
        // Every first sight gets 1 day, because interval starts at 0; later passes double it, up
        // to 16384 days.
        c.interval = passed && c.interval > 0 ? std::min(c.interval * 2, 1 << 14) : 1;
        return c.interval;
      });
}

}  // namespace mnemara::sim
