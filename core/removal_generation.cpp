/*
 * A single process-wide counter, raised only by note_removal and read by removal_generation.
 */
#include "core/removal_generation.h"

namespace mnemara {
namespace {

std::uint64_t generation = 0;

}  // namespace

std::uint64_t removal_generation() { return generation; }

void note_removal() { ++generation; }

}  // namespace mnemara
