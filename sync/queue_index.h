// The queue_index of a sync run: every queue entry by its fingerprint
// (question CRC, answer CRC, ctgr), filled while the summary is written,
// sorted once, searched by binary search. Empty between runs.
#pragma once

#include <cstdint>

#include "core/records.h"
#include "sync/queue_key.h"

namespace mnemara {

// Starts an empty index with room for `count` entries (the queue_count of
// the summary).
void queue_index_begin(std::uint32_t count);

// Adds one entry, in queue order.
void queue_index_add(const queue_key& key, queue_entry* entry);

// Orders by question CRC, answer CRC, then ctgr; entries with equal keys
// keep queue order.
void sort_queue_index();

// The first entry in queue order with that key that is still indexed, or
// none. Valid only after sort_queue_index.
queue_entry* find_queue_entry(const queue_key& key);

// Like find_queue_entry, but also takes the entry out of the index, so that
// a second removal with the same key cannot reach it once it is freed.
queue_entry* take_queue_entry(const queue_key& key);

void free_queue_index();

}  // namespace mnemara
