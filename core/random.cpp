#include "core/random.h"

#include "platform/random.h"

namespace mnemara {

int random_below(unsigned n) {
  if (n == 0) n = 1;
  const unsigned r = static_cast<unsigned>(platform::next_random());
  // Divides the range into n bands rather than taking a remainder; for large
  // n the top bands stay empty (32,767 gives at most 16,383).
  return static_cast<int>(r / (static_cast<unsigned>(platform::random_max) / n + 1));
}

void seed_random_below(unsigned seed) { platform::seed_random(seed); }

random_draws_undone::random_draws_undone() : state_(platform::random_state()) {}

random_draws_undone::~random_draws_undone() { rewind(); }

void random_draws_undone::rewind() const { platform::seed_random(state_); }

}  // namespace mnemara
