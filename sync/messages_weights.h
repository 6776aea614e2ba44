// The ANN weights as they travel raw at the end of a transfer, in both
// directions: 640 bytes, the 160 little-endian floats exactly as weights.bin
// holds them. Failures raise sync_error.
#pragma once

#include <array>
#include <cstddef>

namespace mnemara {

inline constexpr std::size_t weights_wire_count = 160;
inline constexpr std::size_t weights_wire_size = 4 * weights_wire_count;  // 640
using wire_weights = std::array<float, weights_wire_count>;

wire_weights decode_weights(const unsigned char* bytes);
// True when every weight is finite; a block that is not never reaches the
// network's weights or the server's store.
bool finite_weights(const wire_weights& weights);

// Raises when fewer than 640 bytes arrive or a weight is not finite.
wire_weights read_weights(int socket);
void send_weights(int socket, const wire_weights& weights);

}  // namespace mnemara
