/*
 * Sends and reads the fixed-size raw messages that open a sync run, directly on the socket rather
 * than through a chunk stream. Any short send or read raises sync_error with a site that names the
 * message that failed.
 */
#include "sync/messages_header.h"

#include <string>

#include "sync/messages_wire.h"
#include "sync/transport.h"

namespace mnemara {

std::array<unsigned char, sync_header_size> encode_sync_header(const sync_header& h) {
  std::string bytes;
  // A format byte and the mode, then three 4-byte times: 1 + 1 + 12 = 14 bytes, which is
  // sync_header_size.
  put_u8(bytes, 1);
  put_u8(bytes, h.mode);
  put_u32(bytes, h.time_of_start);
  put_u32(bytes, h.last_modified);
  put_u32(bytes, h.now);
  std::array<unsigned char, sync_header_size> out{};
  // copy takes at most out.size() bytes into an array that starts zeroed.
  bytes.copy(reinterpret_cast<char*>(out.data()), out.size());
  return out;
}

void send_sync_header(int socket, const sync_header& h) {
  const auto bytes = encode_sync_header(h);
  const int n = static_cast<int>(bytes.size());
  if (send_netdata(socket, bytes.data(), n) != n) raise_sync_error(message_site::header_send);
}

unsigned char read_decision_byte(int socket) {
  unsigned char decision = 0;
  if (read_netdata(socket, &decision, 1) != 1) raise_sync_error(message_site::decision_read);
  return decision;
}

server_state read_server_state(int socket) {
  unsigned char bytes[server_state_size];
  const int n = static_cast<int>(server_state_size);
  if (read_netdata(socket, bytes, n) != n) raise_sync_error(message_site::server_state_read);
  // Fields in wire order: time_of_start, last_modified, clock_offset, 4 bytes each.
  return {get_u32(bytes), get_u32(bytes + 4), get_u32(bytes + 8)};
}

}  // namespace mnemara
