// The writer of a compressed chunk stream: compresses what the protocol puts
// into it and sends a chunk whenever CHUNK_SEND_THRESHOLD compressed bytes
// have piled up, so that small fields do not each become a chunk. Failures
// raise sync_error.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <memory>

#include "sync/chunk_stream.h"

namespace mnemara {

inline constexpr std::size_t CHUNK_SEND_THRESHOLD = 1460;
inline constexpr std::size_t ccw_capacity = 16384;
inline constexpr int ccw_level = 3;
inline constexpr int ccw_window_bits = 15;
inline constexpr int ccw_memory_level = 9;

// One per stream, owned by the caller. An abandoned writer (after an
// exception) releases its zlib state when destroyed, without sending. A
// released state is reset and kept for the next writer of its strategy.
struct ccw {
  ccw() = default;
  ccw(const ccw&) = delete;
  ccw& operator=(const ccw&) = delete;
  ~ccw();

  // On the heap: zlib's state points back at it, so it must not move.
  std::unique_ptr<z_stream> zs = std::make_unique<z_stream>();
  int strategy = 0;
  int socket = -1;
  // Compressed output from offset 2; the two bytes before it take the
  // chunk's length when it is sent.
  std::unique_ptr<unsigned char[]> buffer;
  std::size_t capacity = 0;
  std::size_t pending = 0;
  bool finished = false;
  bool zlib_open = false;
};

// strategy: Z_HUFFMAN_ONLY for summaries, Z_DEFAULT_STRATEGY for answers.
// A failed deflateInit2 is logged and left for the first deflate to raise.
void ccw_init(ccw& w, int socket, int strategy);
void ccw_put(ccw& w, const void* bytes, std::size_t n);
// Ends the zlib stream and sends everything still pending.
void ccw_finish(ccw& w);
// Finishes the stream unless that was done, then releases the writer.
void ccw_deinit(ccw& w);

}  // namespace mnemara
