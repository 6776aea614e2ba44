// Operations on db.element_list, which stays sorted by the day of each
// element's next review (tm_t_rpt), and on the ring of recently shown ones.
#pragma once

#include <cstdint>

#include "core/category_tree.h"
#include "core/records.h"

namespace mnemara {

// Links e into its place by tm_t_rpt: after the elements of the same day,
// except in a one-element list, where it goes in front of an equal day.
// none clears the insertion cursor. Does not change element_count. Like
// every operation here, it keeps db.day_index, so none walks the list.
void insert_element(element* e);

// Links e at the tail when no element has a later day (a file read in
// order costs no search), else where insert_element would.
void append_element(element* e);

// How an addition counts: as a change the sync counts (mark_modified), or,
// for the sync's own download, only as one a save must write (note_change).
enum class change_kind { counted_by_sync, saved_only };

// The one way an element joins the database: links e (ownership passes to
// the list) into its place, counts it in element_count and marks the
// change; returns e. delete_element is its opposite.
element* add_element(element* e, change_kind kind = change_kind::counted_by_sync);

// Takes e out of the list (ownership passes to the caller); none when e is
// not in the list. Does not change element_count.
element* unlink_element(element* e);

// Moves e to its place after a change of tm_t_rpt.
void reposition_element(element* e);

// Frees e, clears the link values that pointed at it and forgets it as
// shown; returns the element that followed it.
element* delete_element(element* e);

element* remember_shown(element* e);
void forget_shown(const element* e);

// Elements due within `days` days from today (0: due today or overdue) in
// the selection (null: every category).
std::uint32_t count_due(std::uint16_t days, const category_selection* selection);

// Counts the elements with from <= tm_t_rpt <= to, starting at cursor and
// leaving it on the first element after `to` (or none), so a later call for
// a later range continues there.
std::uint32_t count_in_range(std::uint16_t from, std::uint16_t to, element*& cursor);

}  // namespace mnemara
