// The ANN weights as they travel raw at the end of a transfer, in both
// directions: 640 bytes, the 160 little-endian floats exactly as weights.bin
// holds them. Failures raise sync_error.
#pragma once

#include <cstddef>

#include "predict/network.h"

namespace mnemara {

inline constexpr std::size_t weights_wire_size = 640;

// Raises when fewer than 640 bytes arrive or a weight is not finite, so a
// broken block never reaches ann_weights.
weight_block read_weights(int socket);
void send_weights(int socket, const weight_block& weights);

}  // namespace mnemara
