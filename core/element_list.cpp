#include "core/element_list.h"

#include "core/database.h"
#include "predict/calendar.h"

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

// Where a walk for e may start: the cursor saves the walk from the head
// when elements arrive in ascending order, as a loaded file does.
element* walk_start_for(const element* e) {
  element* cursor = db.insert_cursor;
  if (cursor && cursor != e && cursor->tm_t_rpt <= e->tm_t_rpt) return cursor;
  return db.element_list;
}

void clear_links_to(std::uint32_t link) {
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
  element* head = db.element_list;
  if (!head || (!head->next && head->tm_t_rpt >= e->tm_t_rpt) || e->tm_t_rpt < head->tm_t_rpt) {
    link_at_head(e);
    return;
  }
  if (!head->next) {
    link_after(head, e);
    return;
  }
  element* before = walk_start_for(e);
  while (before->next && before->next->tm_t_rpt <= e->tm_t_rpt) before = before->next;
  link_after(before, e);
  db.insert_cursor = before;
}

element* unlink_element(element* e) {
  mark_modified();
  element** link = &db.element_list;
  while (*link && *link != e) link = &(*link)->next;
  if (!*link) return nullptr;
  *link = e->next;
  e->next = nullptr;
  if (db.insert_cursor == e) db.insert_cursor = nullptr;
  return e;
}

void reposition_element(element* e) {
  unlink_element(e);
  insert_element(e);
}

element* delete_element(element* e) {
  element* following = e->next;
  forget_shown(e);
  unlink_element(e);
  clear_links_to(e->hstick);
  clear_links_to(e->sstick);
  delete e;
  --db.element_count;
  db.insert_cursor = nullptr;
  return following;
}

element* remember_shown(element* e) {
  forget_shown(e);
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
  const auto limit = static_cast<std::uint16_t>(get_today() + days);
  std::uint32_t due = 0;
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
