// The one exception of a sync run: every network failure inside a run leaves
// through it to the engine's single recovery point, which logs the site.
#pragma once

#include <exception>

namespace mnemara {

// Where a failure happened. The numbers only identify the site in
// "network exception nr=%d"; each site keeps its own, never reused.
enum class failure_site : int {
  // Chunk writer.
  put_deflate = 1,
  put_send = 2,
  finish_deflate = 3,
  finish_send = 4,
  // Chunk reader.
  reader_init = 10,
  request_too_large = 11,
  leftover_inflate = 12,
  chunk_size_read = 13,
  chunk_read = 14,
  chunk_inflate = 15,
  zero_chunk_after_end = 16,
  chunk_after_end = 17,
  ended_before_request = 18,
  final_inflate = 19,
  final_output_too_large = 20,
  final_cut_short = 21,
  final_short_of_request = 22,
  deinit_chunk_size_read = 23,
  deinit_chunk_read = 24,
  deinit_inflate = 25,
  deinit_bytes_left = 26,
  deinit_unread_bytes = 27,
  deinit_inflate_end = 28,
  // Messages, staging and the engine number their sites from 100 on.
};

class sync_error : public std::exception {
 public:
  explicit sync_error(failure_site site) : site_(site) {}
  int site() const { return static_cast<int>(site_); }
  failure_site where() const { return site_; }
  const char* what() const noexcept override { return "network exception"; }

 private:
  failure_site site_;
};

[[noreturn]] inline void raise_sync_error(failure_site site) { throw sync_error(site); }

}  // namespace mnemara
