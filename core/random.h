// Pseudo-random numbers for the scheduling core and the network.
#pragma once

namespace mnemara {

// An integer in 0 ... n - 1 for n >= 1 (n = 0 is taken as 1).
int random_below(unsigned n);

// Seeds the generator; the prediction engine does it once when it opens.
void seed_random_below(unsigned seed);

// Numbers drawn from here to the end of the scope leave no trace: the
// generator then goes on as if they had not been drawn.
class random_draws_undone {
 public:
  random_draws_undone();
  ~random_draws_undone();
  random_draws_undone(const random_draws_undone&) = delete;
  random_draws_undone& operator=(const random_draws_undone&) = delete;
  // Back to the state at the start of the scope.
  void rewind() const;

 private:
  unsigned state_;
};

}  // namespace mnemara
