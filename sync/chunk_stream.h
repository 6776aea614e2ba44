// Chunk framing shared by the writer and the reader of compressed chunk
// streams: one zlib stream (2-byte header, deflate data, Adler-32 trailer)
// cut into chunks, each preceded by its length:
//   chunkSize  2  unsigned little-endian: the number of stream bytes that follow
//   data       chunkSize bytes of the zlib stream
// The writer never sends chunkSize 0; a reader takes one as "the sender has no
// more input".
#pragma once

#include <cstddef>

namespace mnemara {

inline constexpr std::size_t chunk_size_bytes = 2;

}  // namespace mnemara
