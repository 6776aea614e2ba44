// Thinning out an overloaded day by moving due reviews to later days.
#include <array>

#include "calendar/calendar.h"
#include "core/database.h"
#include "core/element_list.h"
#include "core/error_log.h"
#include "core/today.h"
#include "predict/prediction.h"

namespace mnemara {
namespace {

constexpr int not_counted = -1;

// Reviews due on today + d, kept during one reduction only: counted once,
// and not raised when an element moves onto the day.
std::array<std::int32_t, max_interval + 1> day_counts;
bool day_counts_kept = false;

std::uint32_t count_day(std::uint16_t day) {
  element* cursor = db.element_list;
  return count_in_range(day, day, cursor);
}

class day_count_cache {
 public:
  day_count_cache() {
    day_counts.fill(not_counted);
    day_counts_kept = true;
  }
  ~day_count_cache() { day_counts_kept = false; }
  day_count_cache(const day_count_cache&) = delete;
  day_count_cache& operator=(const day_count_cache&) = delete;
};

}  // namespace

std::uint32_t getReviewsForDay(std::uint16_t day, std::uint16_t today) {
  const auto d = static_cast<std::uint16_t>(day - today);
  if (d > max_interval) {
    error_log("getReviewsForDay(): data out of legal range (day_t_rpt=%d,today=%d)\n", day, today);
    return 0;
  }
  if (!day_counts_kept) return count_day(day);
  if (day_counts[d] == not_counted) day_counts[d] = static_cast<std::int32_t>(count_day(day));
  return static_cast<std::uint32_t>(day_counts[d]);
}

int postpone_element(element* e, float stretch, std::uint16_t today, std::uint32_t limit) {
  const std::uint16_t last_answer = ann_interval(e->l_ivl, e->rl_l_ivl, e->rp, e->gr);
  const auto v = static_cast<std::uint16_t>(static_cast<float>(last_answer) * stretch + 0.5f);
  const auto day = static_cast<std::uint16_t>(e->tm_t_rpt - e->ivl + v);
  if (v <= e->ivl || day <= today || getReviewsForDay(day, today) >= limit) return 0;
  if (e->tm_t_rpt == e->stm_t_rpt) e->stm_t_rpt = day;
  e->tm_t_rpt = day;
  e->ivl = v;
  reposition_element(e);
  return 1;
}

int reduce_today_load(std::uint32_t limit) {
  const std::uint16_t today = get_today();
  std::uint32_t due = count_due(0, nullptr);
  if (limit < 2 || due < limit) return 0;
  const day_count_cache counts;
  // Two passes at most, stretching last time's answer by 1.25 and then 1.5.
  for (float stretch = 1.25f; stretch <= 1.5f; stretch += 0.25f) {
    for (element* e = db.element_list; e && e->tm_t_rpt <= today && due > limit;) {
      element* following = e->next;  // a moved element is re-sorted
      due -= static_cast<std::uint32_t>(postpone_element(e, stretch, today, limit));
      e = following;
    }
    if (due <= limit) return 1;
  }
  return 1;
}

}  // namespace mnemara
