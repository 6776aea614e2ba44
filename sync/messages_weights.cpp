/*
 * Converts the 640-byte weights block to and from 160 floats by reinterpreting each little-endian
 * 32-bit word as a float, and moves it over the socket. read_weights reads the whole block,
 * decodes it and rejects any non-finite weight; send_weights encodes into one string and sends it
 * in a single call.
 */
#include "sync/messages_weights.h"

#include <algorithm>
#include <bit>
#include <string>

#include "sync/messages_wire.h"
#include "sync/transport.h"

namespace mnemara {

wire_weights decode_weights(const unsigned char* bytes) {
  wire_weights weights;
  for (std::size_t i = 0; i < weights.size(); ++i)
    weights[i] = std::bit_cast<float>(get_u32(bytes + 4 * i));
  return weights;
}

bool finite_weights(const wire_weights& weights) {
  // On the bits: the result must not depend on the compiler's float options.
  constexpr std::uint32_t exponent = 0x7F800000u;
  return std::all_of(weights.begin(), weights.end(), [](float w) {
    // A weight is finite unless all eight exponent bits are set; that pattern covers both
    // infinities and every NaN.
    return (std::bit_cast<std::uint32_t>(w) & exponent) != exponent;
  });
}

wire_weights read_weights(int socket) {
  unsigned char bytes[weights_wire_size];
  const int n = static_cast<int>(weights_wire_size);
  if (read_netdata(socket, bytes, n) != n) raise_sync_error(message_site::weights_read);
  const wire_weights weights = decode_weights(bytes);
  if (!finite_weights(weights)) raise_sync_error(message_site::weights_unusable);
  return weights;
}

void send_weights(int socket, const wire_weights& weights) {
  std::string bytes;
  bytes.reserve(weights_wire_size);
  for (float w : weights) put_u32(bytes, std::bit_cast<std::uint32_t>(w));
  const int n = static_cast<int>(bytes.size());
  if (send_netdata(socket, bytes.data(), n) != n) raise_sync_error(message_site::weights_send);
}

}  // namespace mnemara
