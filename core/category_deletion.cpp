/*
 * Deletes a category together with its whole subtree. Each child is deleted recursively before the
 * category itself; then the elements and queue entries filed directly in it are deleted. Its slot
 * is erased, and every parent and ctgr reference above it is renumbered so the table stays dense.
 * Each deletion can shift indices, so the parent's cat_id is kept and its index is looked up again
 * after every child. Deleting the last category creates a new root.
 */
#include "core/category_deletion.h"

#include "core/category_tree.h"
#include "core/database.h"
#include "core/element_list.h"
#include "core/error_log.h"
#include "core/queue.h"
#include "core/removal_generation.h"

namespace mnemara {
namespace {

// Linear scan that skips c itself, because a root names itself as parent; returns the smallest
// child index, or -1 when c has none.
int first_child(int c) {
  for (int k = 0; k < category_count(); ++k) {
    if (k != c && db.category_table[static_cast<std::size_t>(k)]->parent == c) return k;
  }
  return -1;
}

std::uint32_t delete_contents(int c) {
  std::uint32_t deleted = 0;
  for (element* e = db.element_list; e;) {
    if (e->ctgr == c) {
      // delete_element returns the follower, so the walk goes on without touching the freed
      // element.
      e = delete_element(e);
      ++deleted;
    } else {
      e = e->next;
    }
  }
  for (queue_entry* q = db.queue_list; q;) {
    if (q->ctgr == c) {
      // The return value of queue_remove is where the walk continues.
      q = queue_remove(q);
      ++deleted;
    } else {
      q = q->next;
    }
  }
  return deleted;
}

// Every index above c moves down one slot.
void close_gap(int c) {
  auto& table = db.category_table;
  table.erase(table.begin() + c);
  note_removal();
  // References equal to c are left alone: its children and contents are already gone. With c = 3,
  // a reference of 5 becomes 4 and one of 2 stays.
  auto shift = [c](std::uint16_t& ref) {
    if (ref > c) --ref;
  };
  for (auto& cat : table) shift(cat->parent);
  for (element* e = db.element_list; e; e = e->next) shift(e->ctgr);
  for (queue_entry* q = db.queue_list; q; q = q->next) shift(q->ctgr);
  // Taken entries keep category indices too, so they must follow the shift.
  for (queue_entry* q = db.taken_list; q; q = q->next) shift(q->ctgr);
}

}  // namespace

std::uint32_t delete_category(int c) {
  // Children first; indices move with every deletion, the identifier does not.
  for (int child = first_child(c); child >= 0; child = first_child(c)) {
    // Read before the recursion: deleting a child with a smaller index moves c down a slot.
    const std::uint16_t id = db.category_table[static_cast<std::size_t>(c)]->cat_id;
    delete_category(child);
    c = category_index_by_id(id);
    if (c < 0) {
      error_log(
          "An error while deleting category, can't get category id, giving up the deleting.\n");
      return 0;
    }
  }
  const std::uint32_t deleted = delete_contents(c);
  close_gap(c);
  // Deleting the only root leaves an empty table, which gets a fresh root at index 0.
  if (category_count() == 0) create_root_category();
  db.categories_ordered = false;
  mark_modified();
  return deleted;
}

}  // namespace mnemara
