/*
 * Builds the item list by walking the element list and then the queue, keeping pointers to what
 * the query matches. It also derives a row's state, its first shown line and its next review date.
 */
#include "session/item_listing.h"

#include <algorithm>

#include "core/database.h"
#include "predict/forecast.h"
#include "session/markup.h"

namespace mnemara {

std::vector<item_ref> find_items(item_query& query) {
  std::vector<item_ref> found;
  if (!query.valid()) return found;
  for (element* e = db.element_list; e; e = e->next)
    if (query.matches(*e)) found.push_back({e, nullptr});
  for (queue_entry* entry = db.queue_list; entry; entry = entry->next)
    if (query.matches(*entry)) found.push_back({nullptr, entry});
  return found;
}

item_state state_of(const item_ref& item, std::uint16_t today) {
  if (!item.e) return item_state::queued;
  if (item.e->ivl == 0) return item_state::learning;
  // An element whose review day is today counts as due: with today 100, tm_t_rpt 100 is due and
  // 101 is not due.
  return item.e->tm_t_rpt <= today ? item_state::due : item_state::not_due;
}

std::string first_shown_line(std::string_view stored) {
  // Tags may span lines: the whole text is shown first, then cut.
  pane_media media;
  std::string shown = display_text(stored, {}, media);
  // find_first_of gives npos when there is no line break, and the min then keeps the whole text.
  shown.resize(std::min(shown.size(), shown.find_first_of("\r\n")));
  return shown;
}

std::optional<std::string> next_review_date(const item_ref& item) {
  if (!item.e) return std::nullopt;
  return day_date(static_cast<time_value>(db.time_of_start), item.e->tm_t_rpt);
}

}  // namespace mnemara
