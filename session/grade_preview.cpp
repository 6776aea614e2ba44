/*
 * Caches one item's grade intervals so that the figures on the buttons are the ones a later grade
 * uses. holds decides whether the kept entry still belongs to the item asked about; of_element or
 * of_new_item recompute and replace it when it does not.
 */
#include "session/grade_preview.h"

#include "core/today.h"

namespace mnemara {
namespace {

std::array<std::uint16_t, 7> schedule_of(const element& e) {
  return {e.tm_t_rpt, e.stm_t_rpt, e.l_ivl, e.rl_l_ivl, e.ivl, e.rp, e.gr};
}

}  // namespace

bool grade_preview::holds(const void* item, bool is_element, const element* e) const {
  // Keyed by pointer and kind, then by day. For an element its seven schedule fields must also
  // match; a new item (e null) has no schedule to compare.
  if (!kept_ || kept_->item != item || kept_->is_element != is_element) return false;
  if (kept_->day != get_today()) return false;
  return !e || kept_->schedule == schedule_of(*e);
}

const grade_intervals& grade_preview::of_element(const element& e) {
  if (!holds(&e, true, &e))
    kept_ = kept{&e, true, schedule_of(e), get_today(), preview_intervals(e)};
  return kept_->intervals;
}

const grade_intervals& grade_preview::of_new_item(const void* item) {
  if (!holds(item, false, nullptr))
    kept_ = kept{item, false, {}, get_today(), preview_first_intervals()};
  return kept_->intervals;
}

std::optional<std::uint16_t> grade_preview::planned(const element& e, std::uint16_t g) const {
  if (g > highest_grade || !holds(&e, true, &e)) return std::nullopt;
  return kept_->intervals[g];
}

std::optional<std::uint16_t> grade_preview::planned_new(const void* item, std::uint16_t g) const {
  if (g > highest_grade || !holds(item, false, nullptr)) return std::nullopt;
  return kept_->intervals[g];
}

}  // namespace mnemara
