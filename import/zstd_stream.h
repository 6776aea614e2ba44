// zstd frames decoded as they arrive, through libzstd's streaming decoder:
// the frames a package holds carry no content size, so the one-shot call
// cannot size its output. What comes out is capped, so a small frame that
// inflates to gigabytes stops at the cap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct ZSTD_DCtx_s;

namespace mnemara {

class zstd_stream {
 public:
  // Decoded bytes go to `sink` (false from it stops the stream); at most
  // `limit` of them.
  using sink = std::function<bool(const char* bytes, std::size_t size)>;
  zstd_stream(std::uint64_t limit, sink out);
  ~zstd_stream();
  zstd_stream(const zstd_stream&) = delete;
  zstd_stream& operator=(const zstd_stream&) = delete;

  // Decodes the next compressed bytes; false (with failure() set) on
  // damage, past the limit or when the sink refused.
  bool feed(const char* bytes, std::size_t size);
  // True when the input ended at the end of a frame.
  bool finish();

  const std::string& failure() const { return failure_; }
  std::uint64_t decoded() const { return decoded_; }

 private:
  bool fail(std::string why);

  ZSTD_DCtx_s* context_;
  std::uint64_t limit_;
  sink out_;
  std::vector<char> buffer_;
  std::uint64_t decoded_ = 0;
  bool frame_open_ = false;
  bool any_input_ = false;
  std::string failure_;
};

// The whole of `frames` decoded into a string; false with `failure` set.
bool zstd_decode(std::string_view frames, std::uint64_t limit, std::string& out,
                 std::string& failure);

}  // namespace mnemara
