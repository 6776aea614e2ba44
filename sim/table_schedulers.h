// The schedulers that keep a due day per item: SM-2, FSRS-6 and a fixed
// doubling baseline. A soft limit thins an overloaded day as the engine's
// load reduction does: due items move to their last review day plus their
// interval stretched by 1.25 (then 1.5) when that day is later and has room,
// until about the limit remain; the rest are all reviewed.
#pragma once

#include <cstdint>
#include <memory>

#include "sim/scheduler.h"

namespace mnemara::sim {

std::unique_ptr<scheduler> make_sm2_scheduler(int item_count, std::uint32_t soft_limit);
std::unique_ptr<scheduler> make_fsrs6_scheduler(int item_count, std::uint32_t soft_limit);
// Intervals 1, 2, 4, 8, ... days, back to 1 after a failure.
std::unique_ptr<scheduler> make_fixed_scheduler(int item_count, std::uint32_t soft_limit);

}  // namespace mnemara::sim
