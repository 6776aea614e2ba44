#include "core/scheduling.h"

#include <algorithm>
#include <array>
#include <vector>

#include "calendar/calendar.h"
#include "core/database.h"
#include "core/element_list.h"
#include "core/random.h"
#include "core/relearning.h"
#include "core/strings.h"
#include "core/today.h"
#include "predict/prediction.h"

namespace mnemara {
namespace {

constexpr std::size_t class_size = 7;
// A new element graded with interval 0 comes back once this many seconds
// have passed since it was created.
constexpr std::int64_t relearn_delay = 180;

// The elements shown last, and what makes a candidate resemble them: one
// shares its texts crosswise with a recently shown element (class B), or is
// its exact reverse (class C).
class recent_elements {
 public:
  recent_elements() {
    for (const element* e : db.recent_ring) {
      if (e) shown_.push_back(e);
    }
  }

  bool holds(const element* e) const {
    return std::find(shown_.begin(), shown_.end(), e) != shown_.end();
  }

  bool crosses(const element& e) const {
    return std::any_of(shown_.begin(), shown_.end(), [&e](const element* r) {
      return r->q.view() == e.a.view() || r->a.view() == e.q.view();
    });
  }

  bool reverses(const element& e) const {
    return std::any_of(shown_.begin(), shown_.end(), [&e](const element* r) {
      return r->q.view() == e.a.view() && r->a.view() == e.q.view();
    });
  }

 private:
  std::vector<const element*> shown_;
};

bool is_linked(const element* e) {
  for (const element* l = db.element_list; l; l = l->next) {
    if (l == e) return true;
  }
  return false;
}

// When every eligible element was shown recently: the one shown longest ago
// that is still in the list, in the selection and (unless ignore_due) due.
element* longest_ago_shown(const category_selection* selection, bool ignore_due,
                           std::uint16_t today) {
  for (int step = 1; step <= recent_ring_size; ++step) {
    const auto slot = static_cast<std::size_t>((db.recent_cursor + step) % recent_ring_size);
    element* e = db.recent_ring[slot];
    if (!e || !in_categories(selection, e->ctgr)) continue;
    if (!ignore_due && e->tm_t_rpt > today) continue;
    if (is_linked(e)) return e;
  }
  return nullptr;
}

element* choose_among(const std::vector<element*>& candidates) {
  return candidates[static_cast<std::size_t>(
      random_below(static_cast<unsigned>(candidates.size())))];
}

// An answer minutes after the failure's says the answer was just seen, not
// how well the item is kept: stored as an ordinary grade it would replace
// the lapse with a success at interval 0, and the network would schedule
// the item as a new one graded well. So the failure stays the element's
// history and its next review, on a later day, teaches the network what
// should follow the lapse.
void reschedule_relearnt(element* e, std::uint16_t n) {
  const std::uint16_t today = get_today();
  e->ivl = n;
  e->tm_t_rpt = static_cast<std::uint16_t>(today + n);
  if (today >= e->stm_t_rpt) e->stm_t_rpt = e->tm_t_rpt;
  reposition_element(e);
  mark_modified();
}

// Days since e's last review.
std::uint16_t days_since_review(const element& e, std::uint16_t today) {
  return static_cast<std::uint16_t>(e.ivl - e.tm_t_rpt + today);
}

// A review on or after its scheduled day counts as one more repetition.
std::uint16_t repetitions_after_review(const element& e, std::uint16_t today) {
  const bool counts = e.stm_t_rpt <= today && e.ivl > 0 && e.rp < max_repetitions;
  return static_cast<std::uint16_t>(counts ? e.rp + 1 : e.rp);
}

template <typename Interval>
grade_intervals preview(Interval interval_of) {
  const random_draws_undone undone;
  grade_intervals out{};
  for (std::uint16_t g = 0; g <= highest_grade; ++g) {
    // Each grade draws what grading would draw first.
    undone.rewind();
    out[g] = interval_of(g);
  }
  return out;
}

}  // namespace

std::uint16_t first_interval(std::uint16_t grade) {
  return failure_kept_from_today(next_interval(0, 0, 0, grade), grade);
}

std::uint16_t interval_after_grade(const element& e, std::uint16_t grade) {
  const std::uint16_t today = get_today();
  const std::uint16_t real = days_since_review(e, today);
  if (is_relearning(e, real)) return relearning_interval(grade);
  return failure_kept_from_today(
      next_interval(e.ivl, real, repetitions_after_review(e, today), grade), grade);
}

grade_intervals preview_first_intervals() { return preview(first_interval); }

grade_intervals preview_intervals(const element& e) {
  return preview([&e](std::uint16_t g) { return interval_after_grade(e, g); });
}

element* new_element(std::uint16_t grade, std::string_view q, std::string_view a,
                     std::uint16_t category) {
  return new_element(grade, q, a, category, first_interval(grade));
}

element* new_element(std::uint16_t grade, std::string_view q, std::string_view a,
                     std::uint16_t category, std::uint16_t interval) {
  auto* e = new element{};
  e->ivl = interval;
  e->ctgr = category;
  e->gr = grade;
  e->tm_t_rpt = e->stm_t_rpt = static_cast<std::uint16_t>(get_today() + e->ivl);
  e->id = static_cast<std::uint32_t>(time_now());
  e->q = strdup_max(q, max_text_bytes);
  e->a = strdup_max(a, max_text_bytes);
  return add_element(e);
}

element* next_element(const category_selection* selection, bool ignore_due) {
  const std::uint16_t today = get_today();
  const std::int64_t now = time_now();
  if (!db.element_list || (!ignore_due && db.element_list->tm_t_rpt > today)) return nullptr;

  // The selection's categories looked up once: walking each element's
  // parent chain made a filtered review's pick several times slower.
  std::vector<char> selected;
  if (selection) {
    selected.resize(category_count());
    for (std::size_t c = 0; c < selected.size(); ++c)
      selected[c] = in_categories(selection, static_cast<int>(c));
  }
  const auto in_selection = [&](std::uint16_t c) {
    return !selection || (c < selected.size() ? selected[c] != 0 : in_categories(selection, c));
  };

  const recent_elements recent;
  std::array<std::vector<element*>, 3> classes;  // A, B, C
  bool eligible = false;
  element* chosen = nullptr;
  for (element* e = db.element_list; e && !chosen; e = e->next) {
    if (!ignore_due && e->tm_t_rpt > today) break;
    if (!in_selection(e->ctgr)) continue;
    eligible = true;
    const bool relearn_now =
        e->tm_t_rpt == today && e->ivl == 0 && std::int64_t{e->id} + relearn_delay <= now;
    // With class A filled, B and C cannot be chosen any more: only an element
    // to relearn now can still change the choice, so the rest of the walk
    // compares no texts.
    if (classes[0].size() == class_size && !relearn_now) continue;
    if (recent.holds(e)) continue;
    if (!recent.crosses(*e)) {
      if (relearn_now) chosen = e;
      if (classes[0].size() < class_size) classes[0].push_back(e);
    } else {
      auto& cls = recent.reverses(*e) ? classes[2] : classes[1];
      if (cls.size() < class_size) cls.push_back(e);
    }
  }
  if (!eligible) return nullptr;
  for (const auto& cls : classes) {
    if (chosen) break;
    if (!cls.empty()) chosen = choose_among(cls);
  }
  if (!chosen) chosen = longest_ago_shown(selection, ignore_due, today);
  return chosen ? remember_shown(chosen) : nullptr;
}

std::uint16_t grade_element(element* e, std::uint16_t grade) {
  return grade_element(e, grade, interval_after_grade(*e, grade));
}

std::uint16_t grade_element(element* e, std::uint16_t grade, std::uint16_t interval) {
  const std::uint16_t today = get_today();
  const std::uint16_t real = days_since_review(*e, today);
  feedback_to_ann(e->l_ivl, e->rl_l_ivl, e->rp, e->gr, e->ivl, real, grade);
  if (is_relearning(*e, real)) {
    reschedule_relearnt(e, interval);
    return interval;
  }
  e->rp = repetitions_after_review(*e, today);
  apply_grade(e, interval, grade);
  mark_modified();
  return interval;
}

void apply_grade(element* e, std::uint16_t n, std::uint16_t grade) {
  const std::uint16_t today = get_today();
  e->gr = grade;
  const std::uint16_t old_ivl = e->ivl;
  const std::uint16_t old_day = e->tm_t_rpt;
  e->ivl = n;
  e->tm_t_rpt = static_cast<std::uint16_t>(today + n);
  const auto real = static_cast<std::uint16_t>(old_ivl - old_day + today);
  if (today >= e->stm_t_rpt) e->stm_t_rpt = e->tm_t_rpt;
  e->l_ivl = std::min(old_ivl, max_interval);
  e->rl_l_ivl = std::min(real, max_interval);
  reposition_element(e);
}

element* restore_schedule(element* e, const element& saved) {
  unlink_element(e);
  e->tm_t_rpt = saved.tm_t_rpt;
  e->stm_t_rpt = saved.stm_t_rpt;
  e->l_ivl = saved.l_ivl;
  e->rl_l_ivl = saved.rl_l_ivl;
  e->ivl = saved.ivl;
  e->rp = saved.rp;
  e->gr = saved.gr;
  insert_element(e);
  return e;
}

}  // namespace mnemara
