// Any bytes as the server's side of a compressed chunk stream: the reader
// must serve the requests or raise sync_error, never crash, overrun, hang or
// grow its buffers past their caps.
//
// Input: byte 0 = number of requests - 1 (low 3 bits); then each request's
// size, 2 bytes little-endian; the rest is what the server sends.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/played_wire.h"
#include "sync/chunk_reader.h"
#include "sync/sync_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace mnemara;
  if (size < 1) return 0;
  const std::size_t count = (data[0] & 7) + 1;
  if (size < 1 + 2 * count) return 0;
  std::vector<std::size_t> requests;
  for (std::size_t i = 0; i < count; ++i)
    requests.push_back(data[1 + 2 * i] | data[2 + 2 * i] << 8);
  const std::size_t header = 1 + 2 * count;

  fuzzing::played_wire wire(data + header, size - header);
  ccr reader;
  try {
    ccr_init(reader, wire.socket());
    for (const std::size_t n : requests) {
      const unsigned char* bytes = ccr_get(reader, n);
      // Every byte handed out must be readable.
      volatile unsigned char sum = 0;
      for (std::size_t i = 0; i < n; ++i) sum = sum + bytes[i];
      if (reader.input_capacity > 0xFFFF || reader.output_capacity > ccr_output_limit) std::abort();
    }
    ccr_deinit(reader);
  } catch (const sync_error&) {
  }
  return 0;
}
