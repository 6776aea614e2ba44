/*
 * Fills db_statistics in one pass over the element list. The engine figures come first, so they
 * are set even when the list is empty. The interval fields collect their maximum, minimum and sum,
 * while grades and repetitions are summed. Averages are taken against the stored element count at
 * the end.
 */
#include "core/statistics.h"

#include <algorithm>

#include "calendar/calendar.h"
#include "core/database.h"
#include "core/today.h"
#include "predict/case_store.h"
#include "predict/network.h"
#include "predict/prediction.h"

namespace mnemara {
namespace {

// Largest, smallest and total of one interval field over the list.
struct interval_figures {
  std::uint16_t max = 0;
  // Starts at the ceiling so that the first value added lowers it.
  std::uint16_t min = max_interval;
  std::uint64_t sum = 0;

  void add(std::uint16_t value) {
    max = std::max(max, value);
    min = std::min(min, value);
    sum += value;
  }
  // Integer division truncates, so a sum of 10 over 4 elements gives 2. count must not be zero.
  std::uint16_t average(std::uint32_t count) const {
    return static_cast<std::uint16_t>(sum / count);
  }
};

}  // namespace

void compute_statistics(db_statistics& s) {
  s = db_statistics{};
  s.categories = category_count();
  // The test needs the engine open; before that there is no error to show.
  if (ann_initialised()) s.test_error = TestError > 0.0f ? TestError : ann_test_error();
  s.ann_cases = case_count();
  s.user_cases = case_count() - builtin_count();
  if (!db.element_list) return;

  interval_figures ivl, l_ivl, rl_l_ivl;
  std::uint64_t grades = 0;
  std::uint32_t poor = 0;
  for (const element* e = db.element_list; e; e = e->next) {
    ivl.add(e->ivl);
    l_ivl.add(e->l_ivl);
    rl_l_ivl.add(e->rl_l_ivl);
    s.max_rp = std::max(s.max_rp, e->rp);
    s.total_rp += e->rp;
    grades += e->gr;
    if (e->gr < 3) ++poor;
  }
  s.elements = db.element_count;
  s.today = get_today();
  s.max_ivl = ivl.max;
  s.min_ivl = ivl.min;
  s.max_l_ivl = l_ivl.max;
  s.min_l_ivl = l_ivl.min;
  s.max_rl_l_ivl = rl_l_ivl.max;
  s.min_rl_l_ivl = rl_l_ivl.min;
  s.time_of_start = db.time_of_start;
  // Guards every division below against an element count of zero.
  if (s.elements == 0) return;
  s.avg_ivl = ivl.average(s.elements);
  s.avg_l_ivl = l_ivl.average(s.elements);
  s.avg_rl_l_ivl = rl_l_ivl.average(s.elements);
  s.avg_gr = static_cast<float>(grades) / static_cast<float>(s.elements);
  s.avg_rp = static_cast<float>(s.total_rp) / static_cast<float>(s.elements);
  // poor is capped at elements so that the unsigned subtraction cannot wrap. For example, 8
  // elements with 2 poor give 75.
  s.good_percent = static_cast<float>(s.elements - std::min(poor, s.elements)) /
                   static_cast<float>(s.elements) * 100.0f;
  // Day 0 would divide by zero, so the rate is 0 then.
  s.per_day = s.today == 0 ? 0.0f : static_cast<float>(s.elements) / static_cast<float>(s.today);
}

}  // namespace mnemara
