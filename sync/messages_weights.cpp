#include "sync/messages_weights.h"

#include <bit>
#include <string>

#include "sync/messages_wire.h"
#include "sync/transport.h"

namespace mnemara {

static_assert(sizeof(weight_block) == weights_wire_size);

weight_block read_weights(int socket) {
  unsigned char bytes[weights_wire_size];
  const int n = static_cast<int>(weights_wire_size);
  if (read_netdata(socket, bytes, n) != n) raise_sync_error(message_site::weights_read);
  weight_block weights;
  for (std::size_t i = 0; i < weights.size(); ++i)
    weights[i] = std::bit_cast<float>(get_u32(bytes + 4 * i));
  if (!usable_weights(weights)) raise_sync_error(message_site::weights_unusable);
  return weights;
}

void send_weights(int socket, const weight_block& weights) {
  std::string bytes;
  bytes.reserve(weights_wire_size);
  for (float w : weights) put_u32(bytes, std::bit_cast<std::uint32_t>(w));
  const int n = static_cast<int>(bytes.size());
  if (send_netdata(socket, bytes.data(), n) != n) raise_sync_error(message_site::weights_send);
}

}  // namespace mnemara
