// What a front end does to items it picked, one or many (the browser's
// selection): move them to a category, delete them, forget them (back to
// the queue as new items), or set their next review to tomorrow or today.
// Each action is one step that Cancel Last Grade does not take back: it
// ends a running review first (which may hold items out of the lists) and
// forgets the last grade, as category changes do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/bilingual_text.h"
#include "session/item_listing.h"

namespace mnemara {

class learning_session;

enum class item_action { move, remove, forget, review_tomorrow, due_today };

// Items found while removal_generation() was `found_under`: an action on
// them after any record was freed would touch freed memory, so it is
// refused.
struct item_selection {
  std::vector<item_ref> items;
  std::uint64_t found_under = 0;
};

// The items a query matches now, with the generation they are valid under.
item_selection select_items(item_query& query);

class item_actions {
 public:
  explicit item_actions(learning_session& session) : session_(&session) {}

  // Each returns how many items it changed, none when the selection is out
  // of date (nothing changed then).
  // Into category `category` (an index of the table); none also for an
  // index that is not in it.
  std::optional<std::size_t> move(const item_selection& selection, int category);
  // Elements and queue entries, for good.
  std::optional<std::size_t> remove(const item_selection& selection);
  // Elements become queue entries with their texts and category, their
  // schedule dropped; texts queued already are not queued twice. Queue
  // entries are new already: not counted.
  std::optional<std::size_t> forget(const item_selection& selection);
  // The next review of each element on tomorrow, or today for one due
  // later (an overdue one stays as it is); the day of its last review is
  // kept, so its interval grows or shrinks by the days it moves. Queue
  // entries have no schedule: not counted.
  std::optional<std::size_t> review_tomorrow(const item_selection& selection);
  std::optional<std::size_t> due_today(const item_selection& selection);

 private:
  // Ends the review and forgets the last grade; the items without repeats,
  // none when the selection is out of date.
  std::optional<std::vector<item_ref>> begin(const item_selection& selection);
  std::optional<std::size_t> reschedule(const item_selection& selection, std::uint16_t days);

  learning_session* session_;
};

// The Yes/No question before an action on n items, which says that Cancel
// Last Grade will not take it back, and its caption.
std::string action_caption(item_action action, text_language language);
std::string action_question(item_action action, std::size_t n, text_language language);
// What the status says afterwards: how many items the action changed.
std::string action_done(item_action action, std::size_t n, text_language language);

}  // namespace mnemara
