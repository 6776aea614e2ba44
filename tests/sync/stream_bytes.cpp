/*
 * Makes and reads the byte forms the sync tests use. zlib_pieces makes streams with fixed deflate
 * parameters, and chunk framing gives each piece a 2-byte little-endian length. wire_feed and
 * wire_sink own a socket pair in which a thread writes a fixed wire or collects what is sent. In
 * each, the test uses the non-blocking near end, and the destructor ends the thread before its far
 * end is closed.
 */
#include "tests/sync/stream_bytes.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <random>
#include <stdexcept>

namespace mnemara::testing {
namespace {

void socket_pair(int& near, int& far) {
  int fds[2];
  // SOCK_CLOEXEC keeps both ends out of any child process.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
    throw std::runtime_error("socketpair failed");
  near = fds[0];
  // Only the near end is made non-blocking; the thread's far end still blocks.
  far = fds[1];
  ::fcntl(near, F_SETFL, ::fcntl(near, F_GETFL) | O_NONBLOCK);
}

// Appends every output byte of one deflate call. It calls deflate again while the 16 KiB buffer
// comes back full, which means more output may be waiting. For Z_FINISH it goes on until deflate
// reports Z_STREAM_END.
std::string deflate_piece(z_stream& zs, const std::string& data, int flush) {
  std::string out;
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  unsigned char buffer[16384];
  int result;
  do {
    zs.next_out = buffer;
    zs.avail_out = sizeof buffer;
    result = deflate(&zs, flush);
    out.append(reinterpret_cast<char*>(buffer), sizeof buffer - zs.avail_out);
  } while (zs.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
  return out;
}

}  // namespace

std::vector<std::string> zlib_pieces(const std::vector<std::string>& data, int strategy) {
  z_stream zs{};
  // Level 3, a 15-bit window (zlib header) and memLevel 9.
  deflateInit2(&zs, 3, Z_DEFLATED, 15, 9, strategy);
  std::vector<std::string> pieces;
  for (std::size_t i = 0; i < data.size(); ++i)
    pieces.push_back(deflate_piece(zs, data[i], i + 1 == data.size() ? Z_FINISH : Z_SYNC_FLUSH));
  deflateEnd(&zs);
  return pieces;
}

std::string zlib_stream(const std::string& data, int strategy) {
  return zlib_pieces({data}, strategy).front();
}

std::string chunk(const std::string& bytes) {
  const std::size_t n = bytes.size();
  // Low byte first: a 300-byte chunk starts 0x2C, 0x01.
  return std::string{static_cast<char>(n & 0xFF), static_cast<char>(n >> 8)} + bytes;
}

std::string chunked(const std::string& stream, const std::vector<std::size_t>& sizes) {
  std::string wire;
  std::size_t at = 0;
  for (const std::size_t size : sizes) {
    wire += chunk(stream.substr(at, size));
    at += size;
  }
  // A remainder becomes one last chunk, and no empty chunk is added when the sizes cover the
  // stream exactly.
  if (at < stream.size()) wire += chunk(stream.substr(at));
  return wire;
}

parsed_wire parse_chunks(const std::string& wire) {
  parsed_wire parsed;
  std::size_t at = 0;
  while (at < wire.size()) {
    // Fewer than two bytes left cannot hold a length, so the wire is marked not whole.
    if (wire.size() - at < 2) return parsed.whole = false, parsed;
    const std::size_t size =
        static_cast<unsigned char>(wire[at]) | static_cast<unsigned char>(wire[at + 1]) << 8;
    at += 2;
    if (wire.size() - at < size) return parsed.whole = false, parsed;
    parsed.sizes.push_back(size);
    parsed.stream += wire.substr(at, size);
    at += size;
  }
  return parsed;
}

std::string inflate_all(const std::string& stream) {
  z_stream zs{};
  inflateInit(&zs);
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
  zs.avail_in = static_cast<uInt>(stream.size());
  std::string out;
  unsigned char buffer[16384];
  int result;
  do {
    zs.next_out = buffer;
    zs.avail_out = sizeof buffer;
    result = inflate(&zs, Z_NO_FLUSH);
    out.append(reinterpret_cast<char*>(buffer), sizeof buffer - zs.avail_out);
  } while (result == Z_OK);
  inflateEnd(&zs);
  // The result counts only if inflate reached the stream's end and used up all input; trailing
  // bytes also give "<broken>".
  return result == Z_STREAM_END && zs.avail_in == 0 ? out : "<broken>";
}

std::string random_bytes(std::size_t n, unsigned seed) {
  std::mt19937 generator(seed);
  std::string bytes(n, '\0');
  for (char& c : bytes) c = static_cast<char>(generator());
  return bytes;
}

std::string text_bytes(std::size_t n) {
  static const char* const words[] = {"question ", "answer ", "interval ", "review ", "grade "};
  // The fixed seed gives the same text for every call with the same n.
  std::mt19937 generator(7);
  std::string text;
  while (text.size() < n) text += words[generator() % 5];
  text.resize(n);
  return text;
}

wire_feed::wire_feed(std::string wire) {
  socket_pair(near_, far_);
  feeder_ = std::thread([this, wire = std::move(wire)] {
    std::size_t done = 0;
    // The feeder stops on a send error, as when the near end was closed, and then shuts its write
    // side so the reader sees the connection end.
    while (done < wire.size()) {
      const ssize_t sent = ::send(far_, wire.data() + done, wire.size() - done, MSG_NOSIGNAL);
      if (sent <= 0) break;
      done += static_cast<std::size_t>(sent);
    }
    ::shutdown(far_, SHUT_WR);
  });
}

wire_feed::~wire_feed() {
  // The reader may stop early: closing its end ends a feeder that still sends.
  ::close(near_);
  // The near end is closed before the join. A feeder still sending then gets an error instead of
  // blocking, and MSG_NOSIGNAL keeps that from raising SIGPIPE.
  feeder_.join();
  ::close(far_);
}

wire_sink::wire_sink() {
  socket_pair(near_, far_);
  collector_ = std::thread([this] {
    char buffer[65536];
    for (;;) {
      // recv returns 0 once the near end shuts its write side, which ends the collector.
      const ssize_t got = ::recv(far_, buffer, sizeof buffer, 0);
      if (got <= 0) break;
      received_.append(buffer, static_cast<std::size_t>(got));
    }
  });
}

wire_sink::~wire_sink() {
  // Joins the collector if take was never called, so no thread outlives the sockets.
  if (collector_.joinable()) take();
  ::close(near_);
  ::close(far_);
}

std::string wire_sink::take() {
  ::shutdown(near_, SHUT_WR);
  collector_.join();
  return received_;
}

}  // namespace mnemara::testing
