/*
 * Keeps the browser's rows. refresh() parses the typed query anew, lists the matching items
 * through find_items, drops those outside the chosen category subtree and orders them by the
 * chosen column. It records the removal generation, the change count and the item count at that
 * moment. stale(), outdated(), rows_outdated() and follow() compare these with the present to
 * decide whether only cells or the whole row list must be read again. save() and keep_as_new() end
 * the session's review before they write any text.
 */
#include "session/item_browser.h"

#include <algorithm>
#include <functional>

#include "core/category_tree.h"
#include "core/database.h"
#include "core/removal_generation.h"
#include "core/today.h"
#include "session/category_path.h"
#include "session/learning_session.h"
#include "session/markup.h"

namespace mnemara {
namespace {

// Indexed by browser_column's value, so the titles must stay in the enum's order, from question to
// grade.
constexpr bilingual_text column_titles[browser_column_count] = {
    {"Question", "Pytanie"},
    {"Answer", "Odpowiedź"},
    {"Category", "Kategoria"},
    {"State", "Stan"},
    {"Next review", "Następna powtórka"},
    {"Interval", "Odstęp"},
    {"Repetitions", "Powtórzenia"},
    {"Last grade", "Ostatnia ocena"}};

// Indexed by item_state's value, so the names keep that enum's order: queued, learning, due,
// not_due.
constexpr bilingual_text state_names[] = {{"new in queue", "nowy w kolejce"},
                                          {"learning", "w nauce"},
                                          {"due", "do powtórki"},
                                          {"not due", "niewymagalny"}};

// Sort keys of the schedule columns; a queue entry, which has none, sorts
// after every element.
constexpr std::uint32_t no_schedule = 0x10000;

// next_review, interval and repetitions pick their own field, and any other column falls to the
// grade. 0x10000 is one above every 16-bit field, so an ascending sort puts queue entries last and
// a descending sort puts them first.
std::uint32_t schedule_key(const item_ref& item, browser_column column) {
  if (!item.e) return no_schedule;
  switch (column) {
    case browser_column::next_review:
      return item.e->tm_t_rpt;
    case browser_column::interval:
      return item.e->ivl;
    case browser_column::repetitions:
      return item.e->rp;
    default:
      return item.e->gr;
  }
}

std::string media_of(std::string& raw) { return extract_media(raw, {}).tags; }

}  // namespace

bilingual_text browser_column_title(browser_column column) {
  return column_titles[static_cast<int>(column)];
}

bilingual_text item_state_name(item_state state) { return state_names[static_cast<int>(state)]; }

item_browser::item_browser(learning_session& session) : session_(&session) {}

bool item_browser::search(std::string_view typed) {
  typed_ = std::string(typed);
  refresh();
  return query_.valid();
}

// Parses the typed text again, so a due filter counts from the day of this call. It also records
// the generation, change count and item count that the staleness checks compare against.
void item_browser::refresh() {
  query_ = item_query(typed_);
  today_ = get_today();
  found_under_ = removal_generation();
  changes_ = db.changes;
  items_ = total_items();
  values_changed_ = false;
  rows_ = find_items(query_);
  // in_category_ was sized when filter_category() ran, so an item whose category was added later
  // lies beyond it and is dropped until the filter is set again.
  if (category_) {
    std::erase_if(rows_, [this](const item_ref& item) {
      return item.category() >= in_category_.size() || !in_category_[item.category()];
    });
  }
  order_rows();
}

bool item_browser::stale() const { return found_under_ != removal_generation(); }

bool item_browser::outdated() const { return stale() || values_changed_ || changes_ != db.changes; }

bool item_browser::rows_outdated() const { return stale() || items_ != total_items(); }

// When the same items are still there, a changed count means only values moved. The count is taken
// up so the next call reports nothing, and values_changed_ keeps outdated() true until refresh()
// applies the query and the order again.
browser_follow item_browser::follow() {
  if (!rows_outdated()) {
    if (changes_ == db.changes) return browser_follow::nothing;
    changes_ = db.changes;
    values_changed_ = true;
    return browser_follow::cells;
  }
  refresh();
  return browser_follow::rows;
}

void item_browser::filter_category(std::optional<int> category) {
  category_ = category;
  // Without a category the flags stay all zero, but they are never read, since refresh() filters
  // only when category_ is set.
  in_category_.assign(db.category_table.size(), 0);
  if (category) {
    for (std::size_t c = 0; c < in_category_.size(); ++c)
      in_category_[c] = is_in_subtree(*category, static_cast<int>(c));
  }
  refresh();
}

void item_browser::sort(std::optional<browser_column> column, bool descending) {
  if (column == column_ && descending == descending_) return;
  column_ = column;
  descending_ = descending;
  // The lists' own order is found again; any other is made from the rows.
  if (stale() || !column_) {
    // Rows from an older removal generation may point at freed items, so they are found again
    // rather than sorted.
    refresh();
  } else {
    order_rows();
  }
}

// With no column the rows are in list order, so descending is that order reversed. Each call comes
// right after refresh() has found the rows, so a reversal is never applied twice.
void item_browser::order_rows() {
  if (!column_) {
    if (descending_) std::reverse(rows_.begin(), rows_.end());
    return;
  }
  const browser_column column = *column_;
  std::function<bool(const item_ref&, const item_ref&)> less;
  std::vector<std::string> paths;
  switch (column) {
    case browser_column::question:
      less = [](const item_ref& x, const item_ref& y) {
        return x.question().view() < y.question().view();
      };
      break;
    case browser_column::answer:
      less = [](const item_ref& x, const item_ref& y) {
        return x.answer().view() < y.answer().view();
      };
      break;
    case browser_column::category:
      // Each category's path is built once here, not at every comparison. The lambda holds paths
      // by reference, and paths lives until the sort ends in this function.
      for (std::size_t c = 0; c < db.category_table.size(); ++c)
        paths.push_back(category_path_of(static_cast<int>(c)));
      less = [&paths](const item_ref& x, const item_ref& y) {
        return paths[x.category()] < paths[y.category()];
      };
      break;
    case browser_column::state:
      less = [this](const item_ref& x, const item_ref& y) {
        return state_of(x, today_) < state_of(y, today_);
      };
      break;
    default:
      less = [column](const item_ref& x, const item_ref& y) {
        return schedule_key(x, column) < schedule_key(y, column);
      };
      break;
  }
  // Swapping the arguments keeps ties in list order in both directions, which reversing an
  // ascending sort would not do.
  if (descending_) {
    std::stable_sort(rows_.begin(), rows_.end(),
                     [&less](const item_ref& x, const item_ref& y) { return less(y, x); });
  } else {
    std::stable_sort(rows_.begin(), rows_.end(), less);
  }
}

std::string item_browser::cell(std::size_t index, browser_column column,
                               text_language language) const {
  const item_ref& item = rows_[index];
  switch (column) {
    case browser_column::question:
      return first_shown_line(item.question().view());
    case browser_column::answer:
      return first_shown_line(item.answer().view());
    case browser_column::category:
      return category_path_of(item.category());
    case browser_column::state:
      return in_language(item_state_name(state_of(item, today_)), language);
    case browser_column::next_review:
      return next_review_date(item).value_or("");
    default:
      // These columns print the field schedule_key() picks. A queue entry has no such field and
      // gets an empty cell rather than 65536.
      return item.e ? std::to_string(schedule_key(item, column)) : std::string();
  }
}

// Indices past the rows are skipped. The removal generation travels with the items, so an action
// can tell whether something was freed since they were found.
item_selection item_browser::selection(const std::vector<std::size_t>& indices) const {
  item_selection picked;
  picked.found_under = found_under_;
  for (const std::size_t index : indices)
    if (index < rows_.size()) picked.items.push_back(rows_[index]);
  return picked;
}

// A linear search by pointer equality, so an item is found only while the same element or queue
// entry is still a row.
std::optional<std::size_t> item_browser::index_of(const item_ref& item) const {
  const auto found = std::find(rows_.begin(), rows_.end(), item);
  if (found == rows_.end()) return std::nullopt;
  return static_cast<std::size_t>(found - rows_.begin());
}

item_edit item_browser::edit(std::size_t index) const { return edit_of(rows_[index]); }

item_edit item_browser::edit_of(const item_ref& item) {
  item_edit texts;
  texts.question = item.question().str();
  texts.answer = item.answer().str();
  texts.question_media = media_of(texts.question);
  texts.answer_media = media_of(texts.answer);
  return texts;
}

bool item_browser::holds(const item_ref& item, const item_edit& loaded) const {
  bool listed = false;
  if (item.e) {
    for (const element* e = db.element_list; e && !listed; e = e->next) listed = e == item.e;
  } else {
    for (const queue_entry* q = db.queue_list; q && !listed; q = q->next) listed = q == item.entry;
  }
  if (!listed) return false;
  const item_edit now = edit_of(item);
  return now.question == loaded.question && now.answer == loaded.answer &&
         now.question_media == loaded.question_media && now.answer_media == loaded.answer_media;
}

browser_save item_browser::save(const item_ref& item, const item_edit& loaded,
                                const item_edit& edited) {
  // A review's screen holds its item's texts and writes them back when it
  // leaves the item: it must not hold this one. It also puts its set-aside
  // items back into the lists that holds() walks.
  session_->end_review();
  if (!holds(item, loaded)) return browser_save::gone;
  // Read before the texts are written, so it tells whether the rows had seen every earlier change.
  const bool rows_current = changes_ == db.changes;
  text& question = item.e ? item.e->q : item.entry->q;
  text& answer = item.e ? item.e->a : item.entry->a;
  // The media tags are put back after the edited text. The whole is then cut at a character
  // boundary to max_text_bytes.
  question = cut_at_character(stored_text(edited.question + edited.question_media), max_text_bytes);
  answer = cut_at_character(stored_text(edited.answer + edited.answer_media), max_text_bytes);
  mark_modified();
  // Our own change: the rows know it already (unless they missed others).
  if (rows_current) changes_ = db.changes;
  return browser_save::saved;
}

void item_browser::keep_as_new(const item_edit& edited, int category) {
  session_->end_review();
  session_->add_to_queue(
      cut_at_character(stored_text(edited.question + edited.question_media), max_text_bytes),
      cut_at_character(stored_text(edited.answer + edited.answer_media), max_text_bytes),
      static_cast<std::uint16_t>(category));
}

}  // namespace mnemara
