// Deterministic draws keyed by what they are for (seed, learner, item, review),
// so that every scheduler meets the same learner with the same luck: the
// k-th review of an item recalls or fails alike wherever it falls.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace mnemara::sim {

// Uniform in [0, 1), a pure function of the keys.
double uniform_draw(std::initializer_list<std::uint64_t> keys);
// Standard normal, a pure function of the keys.
double normal_draw(std::initializer_list<std::uint64_t> keys);
// exp(sigma * normal): a positive factor around 1.
double lognormal_factor(double sigma, std::initializer_list<std::uint64_t> keys);

// Purposes of draws, so that draws for different ends never coincide.
enum draw_purpose : std::uint64_t {
  draw_learner = 1,
  draw_item = 2,
  draw_first_grade = 3,
  draw_recall = 4,
  draw_engine = 5,
};

}  // namespace mnemara::sim
