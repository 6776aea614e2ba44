/*
 * A process-wide counter that only rises, by one per note_sync_removal call.
 */
#include "sync/staging_generation.h"

namespace mnemara {

namespace {
std::uint64_t generation = 0;
}  // namespace

std::uint64_t sync_removal_generation() { return generation; }

void note_sync_removal() { ++generation; }

}  // namespace mnemara
