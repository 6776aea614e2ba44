// The id_tree of a sync run: every element of element_list by its id, with
// duplicate ids made unique first, and the deletions the download marks.
// Exists from build_id_tree to free_id_tree; empty between runs.
#pragma once

#include <cstdint>

#include "core/records.h"

namespace mnemara {

// Indexes element_list. An element whose id is already taken by an earlier
// one is set aside; afterwards, in the order set aside, each gets id + 1
// (wrapping) until the id is free, written into the element itself. Any
// tree left from before is freed first, without its deletions.
void build_id_tree();

// The element with that id, or none.
element* find_element_by_id(std::uint32_t id);

// Marks the element with that id for deletion by free_id_tree; false when
// there is none.
bool mark_element_deleted(std::uint32_t id);

// Empties the tree and deletes (delete_element) every element marked, in
// ascending id order.
void free_id_tree();

// Elements in the tree (for tests and the summary writer's checks).
std::size_t id_tree_size();

}  // namespace mnemara
