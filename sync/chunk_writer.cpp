#include "sync/chunk_writer.h"

#include <algorithm>
#include <array>
#include <climits>
#include <mutex>
#include <utility>

#include "platform/error_log.h"
#include "sync/sync_error.h"
#include "sync/transport.h"

namespace mnemara {
namespace {

static_assert(ccw_capacity <= 0xFFFF, "a chunk's length must fit its 2 bytes");

// Reset deflate states, one per strategy, shared by the process's threads
// (the server sends from a thread per upload): a new one allocates and
// clears about 400 KB, more than compressing a short stream costs.
struct spare_streams {
  std::mutex mutex;
  std::array<std::unique_ptr<z_stream>, Z_FIXED + 1> by_strategy;
};

spare_streams& spares() {
  // Never destroyed: a writer may be released while the process ends.
  static spare_streams* const shared = new spare_streams;
  return *shared;
}

bool spare_strategy(int strategy) { return strategy >= 0 && strategy <= Z_FIXED; }

std::unique_ptr<z_stream> take_spare(int strategy) {
  if (!spare_strategy(strategy)) return nullptr;
  const std::lock_guard lock(spares().mutex);
  return std::move(spares().by_strategy[static_cast<std::size_t>(strategy)]);
}

// Leaves w.zs empty when it was kept.
void put_away(ccw& w) {
  if (w.zlib_open) {
    if (spare_strategy(w.strategy) && deflateReset(w.zs.get()) == Z_OK) {
      const std::lock_guard lock(spares().mutex);
      std::unique_ptr<z_stream>& slot = spares().by_strategy[static_cast<std::size_t>(w.strategy)];
      if (!slot) slot = std::move(w.zs);
    }
    if (w.zs) deflateEnd(w.zs.get());
  }
  w.zlib_open = false;
}

void release_stream(ccw& w) {
  put_away(w);
  // A zeroed stream makes deflate fail cleanly, as before any init.
  w.zs = std::make_unique<z_stream>();
}

void point_output(ccw& w) {
  w.zs->next_out = w.buffer.get() + chunk_size_bytes + w.pending;
  w.zs->avail_out = static_cast<uInt>(w.capacity - w.pending);
}

void take_output(ccw& w) { w.pending = w.capacity - w.zs->avail_out; }

// Sends the pending bytes as one chunk; false when the send fails.
bool send_chunk(ccw& w) {
  w.buffer[0] = static_cast<unsigned char>(w.pending);
  w.buffer[1] = static_cast<unsigned char>(w.pending >> 8);
  const int size = static_cast<int>(chunk_size_bytes + w.pending);
  if (send_netdata(w.socket, w.buffer.get(), size) != size) return false;
  w.pending = 0;
  return true;
}

void put_piece(ccw& w, const unsigned char* bytes, uInt n) {
  w.zs->next_in = const_cast<Bytef*>(bytes);
  w.zs->avail_in = n;
  do {
    point_output(w);
    const int result = deflate(w.zs.get(), Z_NO_FLUSH);
    // No progress possible: the input is taken and nothing is held back.
    if (result == Z_BUF_ERROR && w.zs->avail_in == 0) return;
    if (result != Z_OK) {
      error_log("%s(),deflate() returned %d\n", "unknown-function", result);
      raise_sync_error(failure_site::put_deflate);
    }
    take_output(w);
    if (w.pending < CHUNK_SEND_THRESHOLD) return;
    if (!send_chunk(w)) raise_sync_error(failure_site::put_send);
    // Room left over means deflate took all the input.
  } while (w.zs->avail_out == 0);
}

}  // namespace

ccw::~ccw() { put_away(*this); }

void ccw_init(ccw& w, int socket, int strategy) {
  release_stream(w);
  w.strategy = strategy;
  if (std::unique_ptr<z_stream> spare = take_spare(strategy)) {
    w.zs = std::move(spare);
    w.zlib_open = true;
  } else {
    const int result = deflateInit2(w.zs.get(), ccw_level, Z_DEFLATED, ccw_window_bits,
                                    ccw_memory_level, strategy);
    if (result != Z_OK) error_log("%s(),deflateInit() returned %d\n", "unknown-function", result);
    w.zlib_open = result == Z_OK;
  }
  w.socket = socket;
  w.capacity = ccw_capacity;
  w.buffer = std::make_unique_for_overwrite<unsigned char[]>(chunk_size_bytes + ccw_capacity);
  w.pending = 0;
  w.finished = false;
}

void ccw_put(ccw& w, const void* bytes, std::size_t n) {
  const auto* at = static_cast<const unsigned char*>(bytes);
  // zlib counts input in uInt.
  while (n > 0) {
    const std::size_t piece = std::min<std::size_t>(n, UINT_MAX);
    put_piece(w, at, static_cast<uInt>(piece));
    at += piece;
    n -= piece;
  }
}

void ccw_finish(ccw& w) {
  if (w.finished) return;
  w.zs->next_in = nullptr;
  w.zs->avail_in = 0;
  for (;;) {
    point_output(w);
    const int result = deflate(w.zs.get(), Z_FINISH);
    if (result != Z_OK && result != Z_STREAM_END) raise_sync_error(failure_site::finish_deflate);
    take_output(w);
    if (w.pending > 0 && !send_chunk(w)) raise_sync_error(failure_site::finish_send);
    if (result == Z_STREAM_END) break;
  }
  w.finished = true;
}

void ccw_deinit(ccw& w) {
  if (!w.finished) ccw_finish(w);
  release_stream(w);
  w.buffer.reset();
}

}  // namespace mnemara
