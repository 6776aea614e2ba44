#include "platform/random.h"

namespace mnemara::platform {
namespace {
// The linear congruential generator of the C standard's example: well known,
// reproducible across machines, and exactly 15 bits wide.
std::uint32_t state = 1;
}  // namespace

void seed_random(std::uint32_t seed) { state = seed; }

std::uint32_t random_state() { return state; }

int next_random() {
  state = state * 1103515245u + 12345u;
  return static_cast<int>((state / 65536u) % 32768u);
}

}  // namespace mnemara::platform
