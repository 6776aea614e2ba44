// The reader of a compressed chunk stream: reads chunks on demand and hands
// out exactly the number of decompressed bytes the protocol asks for, from
// one contiguous output buffer. Failures raise sync_error.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <memory>

#include "sync/chunk_stream.h"

namespace mnemara {

inline constexpr std::size_t ccr_input_start = 4096;
inline constexpr std::size_t ccr_output_start = 8192;
// The output buffer never grows past this, whatever the server sends: the
// largest field is a 65535-byte text. The input buffer is bounded by the
// 2-byte chunk length (65535).
inline constexpr std::size_t ccr_output_limit = std::size_t{1} << 20;

// One per stream, owned by the caller. An abandoned reader (after an
// exception) releases its zlib state when destroyed.
struct ccr {
  ccr() = default;
  ccr(const ccr&) = delete;
  ccr& operator=(const ccr&) = delete;
  ~ccr();

  // Its input position and count survive between calls: part of a chunk
  // can stay unconsumed across requests.
  z_stream zs{};
  int socket = -1;
  std::unique_ptr<unsigned char[]> input;
  std::size_t input_capacity = 0;
  std::unique_ptr<unsigned char[]> output;
  std::size_t output_capacity = 0;
  std::size_t read_position = 0;     // offset of the bytes not yet handed out
  std::size_t uncompressedSize = 0;  // how many there are
  bool stream_ended = false;
  bool zlib_open = false;
};

// Nothing is read yet.
void ccr_init(ccr& r, int socket);
// The next n decompressed bytes, valid until the next call on this reader.
const unsigned char* ccr_get(ccr& r, std::size_t n);
void ccr_read(ccr& r, void* destination, std::size_t n);
// Checks that the stream ended exactly where the protocol stopped reading
// (reading the sender's final chunk if it is still due), then releases.
void ccr_deinit(ccr& r);

}  // namespace mnemara
