/*
 * Decompresses zstd data piece by piece. Each feed pushes its bytes through one libzstd decoder
 * context and drains the output through a fixed buffer into the caller's sink, counting it against
 * the limit. finish then tells a complete frame from a cut-off one. The first failure is kept and
 * makes every later feed or finish return false.
 */
#include "import/zstd_stream.h"

#include <zstd.h>

namespace mnemara {

zstd_stream::zstd_stream(std::uint64_t limit, sink out)
    : context_(ZSTD_createDCtx()),
      limit_(limit),
      out_(std::move(out)),
      buffer_(ZSTD_DStreamOutSize()) {
  if (!context_) failure_ = "out of memory for the decoder";
}

zstd_stream::~zstd_stream() { ZSTD_freeDCtx(context_); }

bool zstd_stream::fail(std::string why) {
  failure_ = std::move(why);
  return false;
}

bool zstd_stream::feed(const char* bytes, std::size_t size) {
  if (!failure_.empty()) return false;
  if (size > 0) any_input_ = true;
  ZSTD_inBuffer in{bytes, size, 0};
  // Until the input is used up and the decoder has nothing more to give: a
  // full output buffer may hold back more.
  for (bool full = true; in.pos < in.size || full;) {
    ZSTD_outBuffer out{buffer_.data(), buffer_.size(), 0};
    const std::size_t left = ZSTD_decompressStream(context_, &out, &in);
    if (ZSTD_isError(left)) return fail(std::string("zstd: ") + ZSTD_getErrorName(left));
    // Zero from the decoder means a frame ended with all its output handed out; finish only looks
    // at the value left by the last call.
    frame_open_ = left != 0;
    full = out.pos == out.size;
    decoded_ += out.pos;
    // Checked before the sink sees the chunk: with limit 100 and 90 decoded, a 20-byte chunk makes
    // 110 and fails with none of it written.
    if (decoded_ > limit_)
      return fail("it unpacks to more than " + std::to_string(limit_ >> 20) + " MiB");
    if (out.pos > 0 && !out_(buffer_.data(), out.pos)) return fail("cannot write it out");
  }
  return true;
}

bool zstd_stream::finish() {
  if (!failure_.empty()) return false;
  if (!any_input_) return fail("zstd: no frame");
  if (frame_open_) return fail("zstd: the frame is cut short");
  return true;
}

bool zstd_decode(std::string_view frames, std::uint64_t limit, std::string& out,
                 std::string& failure) {
  zstd_stream stream(limit, [&](const char* bytes, std::size_t size) {
    out.append(bytes, size);
    return true;
  });
  const bool decoded = stream.feed(frames.data(), frames.size()) && stream.finish();
  if (!decoded) failure = stream.failure();
  return decoded;
}

}  // namespace mnemara
