/*
 * Keeps db.element_list sorted by list_day, which is tm_t_rpt at the time of linking. db.day_index
 * maps each day to its last element and its count, so an insertion finds its place by a map lookup
 * and an unlink walks only one day. add_element and delete_element wrap linking with element_count
 * and change marking. A deleted element is also cleared from the ring of shown elements and from
 * the links of the others. count_due uses the day index when every category counts, and otherwise
 * walks the sorted prefix.
 */
#include "core/element_list.h"

#include <iterator>

#include "calendar/calendar.h"
#include "core/database.h"
#include "core/removal_generation.h"
#include "core/today.h"

namespace mnemara {
namespace {

void link_after(element* before, element* e) {
  e->next = before->next;
  before->next = e;
}

void link_at_head(element* e) {
  e->next = db.element_list;
  db.element_list = e;
}

// Files a newly linked e under its day; `ends_group` when nothing of its day
// follows it.
void file_under_day(element* e, bool ends_group) {
  // operator[] creates a group with count 0 and no last on a day's first element.
  day_group& group = db.day_index[e->list_day];
  ++group.count;
  // A front insertion into an existing day leaves last on that day's old tail.
  if (ends_group || !group.last) group.last = e;
}

void clear_links_to(std::uint32_t link) {
  // Zero means no link, so nothing is cleared for it.
  if (link == 0) return;
  for (element* other = db.element_list; other; other = other->next) {
    if (other->sstick == link) other->sstick = 0;
    if (other->hstick == link) other->hstick = 0;
  }
}

}  // namespace

void insert_element(element* e) {
  if (!e) {
    db.insert_cursor = nullptr;
    return;
  }
  // list_day is fixed at linking, so unlink_element still finds e's group after tm_t_rpt changes.
  e->list_day = e->tm_t_rpt;
  element* head = db.element_list;
  // An empty list, or a day earlier than the head's: e goes first and nothing of its day follows.
  if (!head || e->list_day < head->list_day) {
    link_at_head(e);
    file_under_day(e, true);
    return;
  }
  if (!head->next) {
    // With one element, an equal day goes in front of it.
    if (head->list_day == e->list_day) {
      link_at_head(e);
      file_under_day(e, false);
    } else {
      link_after(head, e);
      file_under_day(e, true);
    }
    return;
  }
  // After the last element of the latest day not after e's: equal days keep
  // their order of insertion.
  auto latest = std::prev(db.day_index.end());
  // upper_bound gives the first later day and prev the latest day not after e's; one exists
  // because the head's day is not later. Example: days {3, 5, 9} and e on day 7 → linked after day
  // 5's last element.
  auto not_after =
      latest->first <= e->list_day ? latest : std::prev(db.day_index.upper_bound(e->list_day));
  element* before = not_after->second.last;
  link_after(before, e);
  file_under_day(e, true);
  db.insert_cursor = before;
}

void append_element(element* e) {
  // A day earlier than the latest takes the sorted insertion.
  if (db.day_index.empty() || e->tm_t_rpt < db.day_index.rbegin()->first) {
    insert_element(e);
    return;
  }
  e->list_day = e->tm_t_rpt;
  auto last_group = std::prev(db.day_index.end());
  link_after(last_group->second.last, e);
  if (last_group->first != e->list_day) {
    // e's day sorts last, so the hint at the end places it at once.
    last_group = db.day_index.emplace_hint(db.day_index.end(), e->list_day, day_group{});
  }
  last_group->second.last = e;
  ++last_group->second.count;
}

element* add_element(element* e, change_kind kind) {
  insert_element(e);
  ++db.element_count;
  if (kind == change_kind::counted_by_sync)
    mark_modified();
  else
    note_change();
  return e;
}

element* unlink_element(element* e) {
  mark_modified();
  const auto group = db.day_index.find(e->list_day);
  if (group == db.day_index.end()) return nullptr;
  // Walk e's day only, from the end of the day before.
  element* before = group == db.day_index.begin() ? nullptr : std::prev(group)->second.last;
  element* at = before ? before->next : db.element_list;
  // Stops after the day's count of elements; with count 3, at most three are checked.
  for (std::uint32_t k = 1; at != e && k < group->second.count; ++k) {
    before = at;
    at = at->next;
  }
  if (at != e) return nullptr;
  (before ? before->next : db.element_list) = e->next;
  e->next = nullptr;
  // An emptied day is erased so that the index holds only days present in the list.
  if (--group->second.count == 0) {
    db.day_index.erase(group);
  } else if (group->second.last == e) {
    // With elements left in the day, before is that day's new tail.
    group->second.last = before;
  }
  if (db.insert_cursor == e) db.insert_cursor = nullptr;
  return e;
}

void reposition_element(element* e) {
  unlink_element(e);
  insert_element(e);
}

element* delete_element(element* e) {
  // Read first, because unlinking sets e->next to none.
  element* following = e->next;
  forget_shown(e);
  unlink_element(e);
  // Other elements whose sstick or hstick equals e's values lose that link.
  clear_links_to(e->hstick);
  clear_links_to(e->sstick);
  delete e;
  note_removal();
  --db.element_count;
  db.insert_cursor = nullptr;
  return following;
}

element* remember_shown(element* e) {
  forget_shown(e);
  // e was forgotten first, so it holds one slot. The cursor wraps from 11 to 0.
  db.recent_cursor = (db.recent_cursor + 1) % recent_ring_size;
  db.recent_ring[static_cast<std::size_t>(db.recent_cursor)] = e;
  return e;
}

void forget_shown(const element* e) {
  for (element*& slot : db.recent_ring) {
    if (slot == e) slot = nullptr;
  }
}

std::uint32_t count_due(std::uint16_t days, const category_selection* selection) {
  // The sum is cast to 16 bits, so it wraps past 65535.
  const auto limit = static_cast<std::uint16_t>(get_today() + days);
  std::uint32_t due = 0;
  if (!selection) {
    // Every category: the day index has the counts, without a walk of the
    // due elements (a review's title asks after every grade).
    const auto end = db.day_index.upper_bound(limit);
    for (auto day = db.day_index.begin(); day != end; ++day) due += day->second.count;
    return due;
  }
  // The list is sorted, so the walk stops at the first element past limit.
  for (element* e = db.element_list; e && e->tm_t_rpt <= limit; e = e->next) {
    if (in_categories(selection, e->ctgr)) ++due;
  }
  return due;
}

std::uint32_t count_in_range(std::uint16_t from, std::uint16_t to, element*& cursor) {
  while (cursor && cursor->tm_t_rpt < from) cursor = cursor->next;
  std::uint32_t in_range = 0;
  for (; cursor && cursor->tm_t_rpt <= to; cursor = cursor->next) ++in_range;
  return in_range;
}

}  // namespace mnemara
