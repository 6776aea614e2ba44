/*
 * Reads fixed-width integers and length-prefixed texts from a chunk reader opened on the socket.
 * Each text's cost is charged to the budget before its bytes are taken, and finish closes the
 * reader.
 */
#include "server/device_stream.h"

#include "server/wire_bytes.h"

namespace mnemara::server {

device_stream::device_stream(int socket, memory_budget& budget) : budget_(budget) {
  ccr_init(reader_, socket);
}

const unsigned char* device_stream::take(std::size_t n) { return ccr_get(reader_, n); }

std::uint16_t device_stream::u16() { return get_u16(take(2)); }
std::uint32_t device_stream::u32() { return get_u32(take(4)); }

std::string device_stream::bytes(std::size_t n) {
  // A zero length charges nothing and takes nothing from the stream.
  if (n == 0) return {};
  budget_.charge(text_cost(n));
  const unsigned char* at = take(n);
  return {reinterpret_cast<const char*>(at), n};
}

// The length field is consumed before the text's own bytes.
std::string device_stream::long_text() { return bytes(u16()); }
std::string device_stream::short_text() { return bytes(u8()); }

void device_stream::finish() { ccr_deinit(reader_); }

}  // namespace mnemara::server
