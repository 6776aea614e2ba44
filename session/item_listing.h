// The items of the open database as one list, elements and queue entries
// alike, and what a browser row or `mnemara find` shows of each. The list
// holds pointers into the database: valid until removal_generation()
// changes (core/removal_generation.h), and while no review has items set
// aside (a review takes them out of the lists).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/records.h"
#include "session/item_query.h"

namespace mnemara {

struct item_ref {
  element* e = nullptr;
  queue_entry* entry = nullptr;

  bool is_element() const { return e != nullptr; }
  const text& question() const { return e ? e->q : entry->q; }
  const text& answer() const { return e ? e->a : entry->a; }
  std::uint16_t category() const { return e ? e->ctgr : entry->ctgr; }
  bool operator==(const item_ref&) const = default;
};

// Every item the query matches: elements in review order, then the queue
// in its order. Nothing for a query that is not valid.
std::vector<item_ref> find_items(item_query& query);

// queued: waiting in the queue; learning: failed, answered again before its
// interval grows (interval 0); due: today or overdue; not_due: later.
enum class item_state { queued, learning, due, not_due };
item_state state_of(const item_ref& item, std::uint16_t today);

// The first line of a stored text as a pane shows it: formatting hidden,
// media tags out (an image leaves its marker).
std::string first_shown_line(std::string_view stored);

// "YYYY-MM-DD" of an element's next review; none for a queue entry.
std::optional<std::string> next_review_date(const item_ref& item);

}  // namespace mnemara
