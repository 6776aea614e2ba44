// The changes of a download, collected until the transfer is complete and
// then applied to the database in the order received (or discarded when the
// run fails). Empty between runs.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/records.h"
#include "sync/queue_index.h"
#include "sync/sync_error.h"

namespace mnemara {

// Failure sites of the staging (the engine's recovery logs the number).
inline constexpr failure_site staging_unknown_type = static_cast<failure_site>(200);

// One staged change; it owns its payload until applied or discarded.
struct pending_change {
  int type = 0;  // 1 element, 2 queue entry, 3 deletion by id, 4 queue removal, 5 categories
  std::unique_ptr<element> item;                      // type 1; absent texts keep the element's
  std::unique_ptr<queue_entry> entry;                 // type 2
  std::uint32_t id = 0;                               // type 3
  queue_key key;                                      // type 4
  std::vector<std::unique_ptr<category>> categories;  // type 5
};

// Appends a change at the tail.
void stage_change(pending_change change);

// Number of staged changes.
std::size_t staged_change_count();

// Applies and removes every staged change, head first: 1 adds or updates
// the element with the record's id, 2 queues the entry (a duplicate is
// dropped), 3 marks the element for deletion at free_id_tree, 4 removes the
// queue entry with the key (a key that matches none is skipped), 5 replaces
// the category table. Items whose category is out of range afterwards move
// to category 0. An unknown type is logged and raises sync_error; the
// changes after it stay staged for discard_staged_changes.
void apply_staged_changes();

// Frees every staged change unapplied.
void discard_staged_changes();

// The apply rule of type 3: marks the element with that id for deletion, or
// logs that the device has none.
void netsync_deleteNormalItem(std::uint32_t id);

}  // namespace mnemara
