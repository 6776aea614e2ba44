#include "sync/chunk_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/error_log.h"
#include "sync/sync_error.h"
#include "sync/transport.h"

namespace mnemara {
namespace {

void grow_output(ccr& r, std::size_t capacity) {
  auto bigger = std::make_unique_for_overwrite<unsigned char[]>(capacity);
  std::memcpy(bigger.get(), r.output.get() + r.read_position, r.uncompressedSize);
  r.output = std::move(bigger);
  r.output_capacity = capacity;
  r.read_position = 0;
}

// Moves the unread bytes to the start of the output buffer.
void compact(ccr& r) {
  if (r.read_position != 0 && r.uncompressedSize > 0)
    std::memmove(r.output.get(), r.output.get() + r.read_position, r.uncompressedSize);
  r.read_position = 0;
}

// Inflates behind the unread bytes, which start the output buffer.
int inflate_behind(ccr& r, int flush) {
  r.zs.next_out = r.output.get() + r.uncompressedSize;
  r.zs.avail_out = static_cast<uInt>(r.output_capacity - r.uncompressedSize);
  const int result = inflate(&r.zs, flush);
  r.uncompressedSize = r.output_capacity - r.zs.avail_out;
  if (result == Z_STREAM_END) r.stream_ended = true;
  return result;
}

const unsigned char* hand_out(ccr& r, std::size_t n) {
  r.read_position = n;
  r.uncompressedSize -= n;
  return r.output.get();
}

// Inflates the input at hand until n bytes are available (true) or the input
// is used up (false). chunk_size < 0: the rest of an earlier chunk.
bool inflate_input(ccr& r, std::size_t n, int chunk_size) {
  for (;;) {
    const int result = inflate_behind(r, Z_SYNC_FLUSH);
    if (result == Z_BUF_ERROR) return false;
    if (result != Z_OK && result != Z_STREAM_END) {
      if (chunk_size < 0) raise_sync_error(failure_site::leftover_inflate);
      if (result == Z_MEM_ERROR) error_log("Z_MEM_ERROR in ccr_get()\n");
      if (result == Z_DATA_ERROR)
        error_log("Z_DATA_ERROR in ccr_get(), chunkSize=%d\n", chunk_size);
      raise_sync_error(failure_site::chunk_inflate);
    }
    if (r.uncompressedSize >= n) return true;
    // An ended stream gives nothing more, however often it is asked.
    if (r.stream_ended) raise_sync_error(failure_site::ended_before_request);
  }
}

// 0 or the length of the next chunk; a failed read raises at site.
int read_chunk_size(ccr& r, failure_site site) {
  unsigned char size[chunk_size_bytes];
  if (read_netdata(r.socket, size, chunk_size_bytes) != static_cast<int>(chunk_size_bytes)) {
    if (site == failure_site::deinit_chunk_size_read)
      error_log("ccr_deinit(), cannot get chunkSize\n");
    raise_sync_error(site);
  }
  return size[0] | size[1] << 8;
}

// Reads a chunk into the input buffer, grown to the chunk when it is larger.
bool read_chunk(ccr& r, int size) {
  const auto needed = static_cast<std::size_t>(size);
  if (needed > r.input_capacity) {
    r.input = std::make_unique_for_overwrite<unsigned char[]>(needed);
    r.input_capacity = needed;
  }
  if (read_netdata(r.socket, r.input.get(), size) != size) return false;
  r.zs.next_in = r.input.get();
  r.zs.avail_in = static_cast<uInt>(size);
  return true;
}

// The sender has no more input: everything left must come out now.
void finish_at_zero_chunk(ccr& r, std::size_t n) {
  for (;;) {
    const int result = inflate_behind(r, Z_FINISH);
    if (result == Z_STREAM_END) {
      if (r.uncompressedSize < n) raise_sync_error(failure_site::final_short_of_request);
      return;
    }
    if (result != Z_OK && result != Z_BUF_ERROR) {
      if (result == Z_MEM_ERROR) error_log("Out of memory\n");
      raise_sync_error(failure_site::final_inflate);
    }
    // Room left means the input ran out before the stream's end.
    if (r.zs.avail_out != 0) raise_sync_error(failure_site::final_cut_short);
    if (r.output_capacity >= ccr_output_limit)
      raise_sync_error(failure_site::final_output_too_large);
    grow_output(r, std::min(2 * r.output_capacity, ccr_output_limit));
  }
}

// Inflates into the whole output buffer: what comes out at the end of the
// stream is only counted, as every byte there is one too many.
void inflate_final_chunk(ccr& r) {
  r.zs.next_out = r.output.get();
  r.zs.avail_out = static_cast<uInt>(r.output_capacity);
  const int result = inflate(&r.zs, Z_FINISH);
  if (result != Z_STREAM_END) {
    error_log("ccr_deinit(), inflate() returned %d.\n", result);
    raise_sync_error(failure_site::deinit_inflate);
  }
  const std::size_t produced = r.output_capacity - r.zs.avail_out;
  if (produced > 0) {
    error_log("ccr_deinit(), 0==done. %d bytes left.\n", static_cast<int>(produced));
    raise_sync_error(failure_site::deinit_bytes_left);
  }
  r.stream_ended = true;
}

// Inflate runs on to the stream's end whenever its input holds it, so input
// still left from an earlier chunk is data nobody read: the stream fails
// either way, and the final chunk may be read over it.
void read_final_chunk(ccr& r) {
  const int size = read_chunk_size(r, failure_site::deinit_chunk_size_read);
  if (!read_chunk(r, size)) {
    error_log("ccr_deinit(), cannot get chunk (chunkSize=%d)\n", size);
    raise_sync_error(failure_site::deinit_chunk_read);
  }
  inflate_final_chunk(r);
}

}  // namespace

ccr::~ccr() {
  if (zlib_open) inflateEnd(&zs);
}

void ccr_init(ccr& r, int socket) {
  if (r.zlib_open) inflateEnd(&r.zs);
  r.zlib_open = false;
  r.socket = socket;
  r.input = std::make_unique_for_overwrite<unsigned char[]>(ccr_input_start);
  r.input_capacity = ccr_input_start;
  r.output = std::make_unique_for_overwrite<unsigned char[]>(ccr_output_start);
  r.output_capacity = ccr_output_start;
  r.read_position = 0;
  r.uncompressedSize = 0;
  r.stream_ended = false;
  r.zs = z_stream{};
  const int result = inflateInit(&r.zs);
  if (result != Z_OK) {
    error_log("ccr_init(), inflateInit() returned %d\n", result);
    raise_sync_error(failure_site::reader_init);
  }
  r.zlib_open = true;
}

const unsigned char* ccr_get(ccr& r, std::size_t n) {
  if (r.uncompressedSize >= n) {
    const unsigned char* bytes = r.output.get() + r.read_position;
    r.read_position += n;
    r.uncompressedSize -= n;
    return bytes;
  }
  if (n > ccr_output_limit) {
    error_log("ccr_get(), request of %zu bytes is over the limit\n", n);
    raise_sync_error(failure_site::request_too_large);
  }
  compact(r);
  if (n > r.output_capacity) grow_output(r, n);
  if (r.zs.avail_in > 0 && inflate_input(r, n, -1)) return hand_out(r, n);
  for (;;) {
    const int size = read_chunk_size(r, failure_site::chunk_size_read);
    if (r.stream_ended)
      raise_sync_error(size == 0 ? failure_site::zero_chunk_after_end
                                 : failure_site::chunk_after_end);
    if (size == 0) {
      finish_at_zero_chunk(r, n);
      return hand_out(r, n);
    }
    if (!read_chunk(r, size)) raise_sync_error(failure_site::chunk_read);
    if (inflate_input(r, n, size)) return hand_out(r, n);
  }
}

void ccr_read(ccr& r, void* destination, std::size_t n) {
  const unsigned char* bytes = ccr_get(r, n);
  if (n > 0) std::memcpy(destination, bytes, n);
}

void ccr_deinit(ccr& r) {
  if (!r.stream_ended) read_final_chunk(r);
  if (r.uncompressedSize != 0) {
    error_log("ccr_deinit(): 0!=ccr->uncompressedSize\n");
    raise_sync_error(failure_site::deinit_unread_bytes);
  }
  const int ended = inflateEnd(&r.zs);
  r.zlib_open = false;
  if (ended != Z_OK) {
    error_log("ccr_deinit(): Z_OK!=inflateEnd()\n");
    raise_sync_error(failure_site::deinit_inflate_end);
  }
  r.input.reset();
  r.output.reset();
  r.input_capacity = 0;
  r.output_capacity = 0;
}

}  // namespace mnemara
