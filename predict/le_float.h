// Single-precision values as the engine's files and the sync carry them:
// IEEE 754, four bytes, little-endian, whatever the machine's own order.
#pragma once

#include <bit>
#include <cstdint>

namespace mnemara {

inline float get_le_float(const unsigned char* b) {
  return std::bit_cast<float>(
      static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
      static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24);
}

inline void put_le_float(unsigned char* b, float v) {
  const auto bits = std::bit_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>(bits >> (8 * i));
}

}  // namespace mnemara
