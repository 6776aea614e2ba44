/*
 * Hashes the keys of a draw into 64 bits by repeated mixing, starting from a salt, and turns the
 * top 53 bits into a double in [0, 1). The normal draw uses salts 1 and 2 to get two independent
 * uniforms from the same keys. The plain uniform uses salt 0.
 */
#include "sim/random_draws.h"

#include <cmath>
#include <numbers>

namespace mnemara::sim {
namespace {

std::uint64_t mix(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

std::uint64_t hash_keys(std::initializer_list<std::uint64_t> keys, std::uint64_t salt) {
  std::uint64_t h = mix(salt);
  for (std::uint64_t key : keys) h = mix(h ^ key);
  return h;
}

// 53 bits times 2^-53 fill a double's mantissa exactly, so the largest result is just below 1 and
// 0 is possible.
double to_unit(std::uint64_t bits) { return static_cast<double>(bits >> 11) * 0x1.0p-53; }

}  // namespace

double uniform_draw(std::initializer_list<std::uint64_t> keys) {
  return to_unit(hash_keys(keys, 0));
}

double normal_draw(std::initializer_list<std::uint64_t> keys) {
  // Box-Muller on two independent uniforms; 1 - u keeps the logarithm finite.
  const double u1 = 1.0 - to_unit(hash_keys(keys, 1));
  const double u2 = to_unit(hash_keys(keys, 2));
  return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
}

double lognormal_factor(double sigma, std::initializer_list<std::uint64_t> keys) {
  return std::exp(sigma * normal_draw(keys));
}

}  // namespace mnemara::sim
