// A small seedable generator with the range 0-32,767 that the scheduling
// and the network expect of rand (glibc's rand has a far larger range).
#pragma once

#include <cstdint>

namespace mnemara::platform {

constexpr int random_max = 32767;

void seed_random(std::uint32_t seed);
// The state to seed with again for the same numbers.
std::uint32_t random_state();

// Next value in 0 ... random_max.
int next_random();

}  // namespace mnemara::platform
