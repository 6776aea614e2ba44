// How code that keeps a pointer to an element, a queue entry or a category
// learns that records were freed under it, whoever freed them.
#pragma once

#include <cstdint>

namespace mnemara {

// Rises whenever a record of the database is freed: an element, a queue
// entry (queued or taken), a category (it never falls). A holder of such a
// pointer notes the value when it takes the pointer and drops the pointer
// when the value has changed. A record freed before it ever joined the
// database (a duplicate refused by queue_append) does not count.
std::uint64_t removal_generation();

// For the core's own freeing operations: one or more records were freed.
void note_removal();

}  // namespace mnemara
