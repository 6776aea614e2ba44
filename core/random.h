// Pseudo-random numbers for the scheduling core and the network.
#pragma once

namespace mnemara {

// An integer in 0 ... n - 1 for n >= 1 (n = 0 is taken as 1).
int random_below(unsigned n);

// Seeds the generator; the prediction engine does it once when it opens.
void seed_random_below(unsigned seed);

}  // namespace mnemara
