/*
 * Carries out the browser's bulk actions on a selection and supplies their dialog and status
 * texts. Each action first passes through begin, which refuses a selection whose removal
 * generation is stale, ends the running review, forgets the last grade and drops repeated items.
 * The action then changes elements and queue entries, and calls mark_modified when anything
 * changed. The counts returned are what action_done reports; action_caption and action_question
 * give the Yes/No dialog before it.
 */
#include "session/item_actions.h"

#include <algorithm>
#include <cstdio>
#include <unordered_set>
#include <utility>

#include "core/database.h"
#include "core/element_list.h"
#include "core/queue.h"
#include "core/removal_generation.h"
#include "core/strings.h"
#include "core/today.h"
#include "session/learning_session.h"

namespace mnemara {
namespace {

struct action_texts {
  bilingual_text caption;
  bilingual_text one;   // the question for one item
  bilingual_text many;  // for %zu items
  bilingual_text done;  // %zu changed
};

constexpr action_texts move_texts{
    {"Moving Items", "Przenoszenie elementów"},
    {"Move the selected item to the chosen category? Cancel Last Grade will not undo this.",
     "Przenieść zaznaczony element do wybranej kategorii? Anuluj ostatnią ocenę tego nie "
     "cofnie."},
    {"Move %zu selected items to the chosen category? Cancel Last Grade will not undo this.",
     "Przenieść zaznaczone elementy (%zu) do wybranej kategorii? Anuluj ostatnią ocenę tego nie "
     "cofnie."},
    {"Items moved: %zu.", "Przeniesione elementy: %zu."}};
constexpr action_texts remove_texts{
    {"Deleting Items", "Kasowanie elementów"},
    {"Do you want to delete the selected item? Cancel Last Grade will not bring it back.",
     "Czy chcesz skasować zaznaczony element? Anuluj ostatnią ocenę go nie przywróci."},
    {"Do you want to delete %zu selected items? Cancel Last Grade will not bring them back.",
     "Czy chcesz skasować zaznaczone elementy (%zu)? Anuluj ostatnią ocenę ich nie przywróci."},
    {"Items deleted: %zu.", "Skasowane elementy: %zu."}};
constexpr action_texts forget_texts{
    {"Forgetting Items", "Zapominanie elementów"},
    {"Put the selected item back in the queue as a new item, dropping its schedule? Cancel "
     "Last Grade will not undo this.",
     "Odłożyć zaznaczony element do kolejki jako nowy, porzucając jego harmonogram? Anuluj "
     "ostatnią ocenę tego nie cofnie."},
    {"Put %zu selected items back in the queue as new items, dropping their schedules? Cancel "
     "Last Grade will not undo this.",
     "Odłożyć zaznaczone elementy (%zu) do kolejki jako nowe, porzucając ich harmonogram? "
     "Anuluj ostatnią ocenę tego nie cofnie."},
    {"Items back in the queue: %zu.", "Elementy odłożone do kolejki: %zu."}};
constexpr action_texts tomorrow_texts{
    {"Rescheduling Items", "Zmiana terminu powtórek"},
    {"Review the selected item tomorrow? Cancel Last Grade will not undo this.",
     "Powtórzyć zaznaczony element jutro? Anuluj ostatnią ocenę tego nie cofnie."},
    {"Review %zu selected items tomorrow? Cancel Last Grade will not undo this.",
     "Powtórzyć zaznaczone elementy (%zu) jutro? Anuluj ostatnią ocenę tego nie cofnie."},
    {"Items to review tomorrow: %zu.", "Elementy do powtórki jutro: %zu."}};
constexpr action_texts today_texts{
    {"Rescheduling Items", "Zmiana terminu powtórek"},
    {"Make the selected item due today? Cancel Last Grade will not undo this.",
     "Wyznaczyć powtórkę zaznaczonego elementu na dziś? Anuluj ostatnią ocenę tego nie cofnie."},
    {"Make %zu selected items due today? Cancel Last Grade will not undo this.",
     "Wyznaczyć powtórkę zaznaczonych elementów (%zu) na dziś? Anuluj ostatnią ocenę tego nie "
     "cofnie."},
    {"Items due today: %zu.", "Elementy na dziś: %zu."}};

const action_texts& texts_of(item_action action) {
  switch (action) {
    case item_action::move:
      return move_texts;
    case item_action::remove:
      return remove_texts;
    case item_action::forget:
      return forget_texts;
    case item_action::review_tomorrow:
      return tomorrow_texts;
    case item_action::due_today:
      break;
  }
  // due_today, and any value the switch does not name, get today_texts.
  return today_texts;
}

std::string with_count(bilingual_text format, std::size_t n, text_language language) {
  // The formatted text is cut to what fits in 512 bytes, its terminator included.
  char line[512];
  std::snprintf(line, sizeof line, in_language(format, language), n);
  return line;
}

// The question's length goes first so that the pair splits in only one way: "ab"+"c" gives
// "2:abc", while "a"+"bc" gives "1:abc".
std::string texts_key(std::string_view q, std::string_view a) {
  return std::to_string(q.size()) + ':' + std::string(q) + std::string(a);
}

// Moves e's next review to `day`, keeping the day of its last review.
void move_review(element* e, std::uint16_t day) {
  // The last review is the due day minus the interval: due on day 100 with ivl 10 means day 90.
  // Moving it to day 95 gives ivl 5, and moving it to a day before 90 gives ivl 0. The result is
  // capped at max_interval.
  const auto last_review = static_cast<std::uint16_t>(e->tm_t_rpt - e->ivl);
  const auto interval = day >= last_review ? static_cast<std::uint16_t>(day - last_review) : 0;
  e->ivl = std::min<std::uint16_t>(interval, max_interval);
  e->tm_t_rpt = e->stm_t_rpt = day;
  reposition_element(e);
}

}  // namespace

item_selection select_items(item_query& query) {
  // The generation first: whatever the search returns lives under it.
  item_selection selection;
  selection.found_under = removal_generation();
  selection.items = find_items(query);
  return selection;
}

std::optional<std::vector<item_ref>> item_actions::begin(const item_selection& selection) {
  // Any record freed since the search moves the generation on, so the selection's pointers may no
  // longer be valid: nothing is touched then, not even the review.
  if (selection.found_under != removal_generation()) return std::nullopt;
  // Only after the check: a refused selection leaves the review and the last grade as they were.
  session_->end_review();
  session_->forget_last_grade();
  // An item picked twice is changed once: a second delete would free it
  // again. The order stays: forgotten items join the queue in it.
  std::vector<item_ref> items;
  std::unordered_set<const void*> seen;
  for (const item_ref& item : selection.items) {
    // An element is keyed by its own pointer, a queue entry by the entry pointer. The first
    // occurrence wins and keeps its place.
    if (seen.insert(item.e ? static_cast<const void*>(item.e) : item.entry).second)
      items.push_back(item);
  }
  return items;
}

std::optional<std::size_t> item_actions::move(const item_selection& selection, int category) {
  // Checked before begin, so an unknown category also leaves the review running and the last grade
  // kept.
  if (category < 0 || category >= category_count()) return std::nullopt;
  const auto items = begin(selection);
  if (!items) return std::nullopt;
  for (const item_ref& item : *items) {
    // Each of the two pointers that is set gets the category.
    if (item.e) item.e->ctgr = static_cast<std::uint16_t>(category);
    if (item.entry) item.entry->ctgr = static_cast<std::uint16_t>(category);
  }
  if (!items->empty()) mark_modified();
  // Counts every distinct item, elements and queue entries alike, even one whose category was
  // already this one.
  return items->size();
}

std::optional<std::size_t> item_actions::remove(const item_selection& selection) {
  const auto items = begin(selection);
  if (!items) return std::nullopt;
  // Queue entries are gathered and removed in one queue_remove_all call, whose own count is added.
  // Elements are deleted one by one here.
  std::vector<queue_entry*> entries;
  std::size_t removed = 0;
  for (const item_ref& item : *items) {
    if (item.entry) {
      entries.push_back(item.entry);
    } else {
      delete_element(item.e);
      ++removed;
    }
  }
  // mark_modified is called here only for deleted elements.
  if (removed > 0) mark_modified();
  return removed + queue_remove_all(entries);
}

std::optional<std::size_t> item_actions::forget(const item_selection& selection) {
  const auto items = begin(selection);
  if (!items) return std::nullopt;
  std::unordered_set<std::string> queued;
  // The keys of everything queued now, so a forgotten element whose texts are already queued adds
  // no second entry. Each new entry's key joins the set too, so two selected elements with the
  // same texts are queued once.
  for (const queue_entry* entry = db.queue_list; entry; entry = entry->next)
    queued.insert(texts_key(entry->q.view(), entry->a.view()));
  std::vector<queue_entry*> entries;
  std::size_t forgotten = 0;
  for (const item_ref& item : *items) {
    if (!item.e) continue;
    auto* entry = new queue_entry{};
    // Cut as queue_add cuts, so that the duplicate check compares what is kept.
    entry->q = strdup_max(item.e->q.view(), max_text_bytes);
    entry->a = strdup_max(item.e->a.view(), max_text_bytes);
    // A duplicate entry is deleted, but the element is still deleted and counted: it is forgotten
    // either way.
    if (queued.insert(texts_key(entry->q.view(), entry->a.view())).second) {
      entry->ctgr = item.e->ctgr;
      entries.push_back(entry);
    } else {
      delete entry;
    }
    delete_element(item.e);
    ++forgotten;
  }
  // Appended once, at the end, in the selection's order.
  queue_append_checked(std::move(entries));
  if (forgotten > 0) mark_modified();
  return forgotten;
}

std::optional<std::size_t> item_actions::reschedule(const item_selection& selection,
                                                    std::uint16_t days) {
  const auto items = begin(selection);
  if (!items) return std::nullopt;
  const std::uint16_t today = get_today();
  const auto day = static_cast<std::uint16_t>(today + days);
  std::size_t moved = 0;
  for (const item_ref& item : *items) {
    if (!item.e) continue;
    // Due today: an overdue element is due already.
    if (days > 0 || item.e->tm_t_rpt > today) move_review(item.e, day);
    ++moved;
  }
  if (moved > 0) mark_modified();
  return moved;
}

std::optional<std::size_t> item_actions::review_tomorrow(const item_selection& selection) {
  return reschedule(selection, 1);
}

std::optional<std::size_t> item_actions::due_today(const item_selection& selection) {
  return reschedule(selection, 0);
}

std::string action_caption(item_action action, text_language language) {
  return in_language(texts_of(action).caption, language);
}

std::string action_question(item_action action, std::size_t n, text_language language) {
  const action_texts& texts = texts_of(action);
  // Only n == 1 uses the text without a count; 0 and every larger n get the "%zu" one.
  return n == 1 ? in_language(texts.one, language) : with_count(texts.many, n, language);
}

std::string action_done(item_action action, std::size_t n, text_language language) {
  return with_count(texts_of(action).done, n, language);
}

}  // namespace mnemara
