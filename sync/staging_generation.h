// How a caller learns that a sync run freed records it may still point at.
#pragma once

#include <cstdint>

namespace mnemara {

// Rises whenever the sync frees elements, queue entries or the category
// table (it never falls). A caller that keeps such a pointer across a sync
// notes the value when it takes the pointer and drops the pointer when the
// value has changed; a run that frees nothing leaves it unchanged.
std::uint64_t sync_removal_generation();

// For the sync's own structures: one or more records were freed.
void note_sync_removal();

}  // namespace mnemara
