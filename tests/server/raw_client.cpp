/*
 * Implements the hand-built test device: a loopback TCP socket bound to a chosen source address,
 * reads bounded by one deadline, a login message built from challenge and key, sync headers, and
 * zlib chunk streams both sent and decoded. log_in reads the challenge and calls answer, which
 * sends the login message and then send_header.
 */
#include "tests/server/raw_client.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "server/database_summary.h"
#include "server/fingerprints.h"
#include "server/wire_bytes.h"
#include "sync/chunk_writer.h"
#include "sync/login.h"
#include "tests/sync/stream_bytes.h"

namespace mnemara::server::testing {
namespace {

constexpr int wait_ms = 60000;

}  // namespace

std::string le32(std::uint32_t v) {
  std::string out;
  put_u32(out, v);
  return out;
}

raw_client::raw_client(std::uint16_t port, const char* source) {
  socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  ::inet_pton(AF_INET, source, &local.sin_addr);
  EXPECT_EQ(::bind(socket_, reinterpret_cast<sockaddr*>(&local), sizeof local), 0) << source;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(::connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const int one = 1;
  ::setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

raw_client::~raw_client() { ::close(socket_); }

std::string raw_client::read(std::size_t n, std::chrono::milliseconds wait) {
  std::string got;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (got.size() < n) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd watched{socket_, POLLIN, 0};
    // The time left is recomputed on each pass, so the whole read shares one deadline instead of
    // each recv getting the full wait.
    if (left.count() <= 0 || ::poll(&watched, 1, static_cast<int>(left.count())) != 1) break;
    char buffer[65536];
    // Asking for no more than the remaining count means no byte meant for a later read is
    // consumed.
    const ssize_t r = ::recv(socket_, buffer, std::min(sizeof buffer, n - got.size()), 0);
    if (r <= 0) break;
    got.append(buffer, static_cast<std::size_t>(r));
  }
  return got;
}

void raw_client::send(const std::string& bytes) {
  // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error, instead of a signal
  // that would end the test process.
  const ssize_t sent = ::send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  // A server that ended the connection already is what the next read shows:
  // a test of a full or stalled server expects it at any moment.
  if (sent < 0 && (errno == EPIPE || errno == ECONNRESET)) return;
  EXPECT_EQ(sent, static_cast<ssize_t>(bytes.size())) << std::strerror(errno);
}

bool raw_client::closed() {
  pollfd watched{socket_, POLLIN, 0};
  // A poll timeout counts as open. When data is readable, a peek returning 0 (orderly close) or an
  // error means closed, while waiting data stays for the next read.
  if (::poll(&watched, 1, wait_ms) != 1) return false;
  char byte;
  return ::recv(socket_, &byte, 1, MSG_PEEK) <= 0;
}

void raw_client::log_in(const std::string& name, const std::string& key,
                        const header_fields& header) {
  const std::string challenge = read(challenge_size);
  ASSERT_EQ(challenge.size(), challenge_size);
  answer(challenge, name, key, header);
}

void raw_client::answer(const std::string& challenge, const std::string& name,
                        const std::string& key, const header_fields& header) {
  unsigned char raw[challenge_size];
  std::memcpy(raw, challenge.data(), challenge_size);
  md5_digest digest{};
  login_digest(raw, key, digest);
  // Byte 0 is 1, bytes 1 to 64 hold the name cut to 64 bytes and zero-padded, bytes 65 to 80 the
  // digest of challenge and key, and bytes 81 on CLIENT_VERSION. Each replace keeps the same
  // length, so the message stays login_message_size.
  std::string message(login_message_size, '\0');
  message[0] = 1;
  message.replace(1, std::min<std::size_t>(name.size(), 64), name.substr(0, 64));
  message.replace(65, digest.size(), reinterpret_cast<const char*>(digest.data()), digest.size());
  message.replace(81, sizeof CLIENT_VERSION, CLIENT_VERSION, sizeof CLIENT_VERSION);
  send(message);
  send_header(header);
}

void raw_client::send_header(const header_fields& header) {
  // Fifteen bytes in all: 0x0e, then 1, the mode and the three four-byte times.
  std::string bytes(1, '\x0e');
  put_u8(bytes, 1);
  put_u8(bytes, header.mode);
  put_u32(bytes, header.time_of_start);
  put_u32(bytes, header.last_modified);
  put_u32(bytes, header.now);
  send(bytes);
}

void raw_client::send_stream(const std::string& content) {
  send(mnemara::testing::chunk(mnemara::testing::zlib_stream(content, Z_HUFFMAN_ONLY)));
}

std::string raw_client::read_stream() {
  std::string stream;
  z_stream zs{};
  inflateInit(&zs);
  std::string content;
  for (int result = Z_OK; result != Z_STREAM_END;) {
    const std::string size = read(2);
    if (size.size() != 2) break;
    // Each chunk starts with a two-byte length, low byte first: the bytes 0x10 0x02 mean 0x0210 =
    // 528 bytes follow.
    const std::size_t n = static_cast<unsigned char>(size[0]) |
                          static_cast<std::size_t>(static_cast<unsigned char>(size[1])) << 8;
    std::string chunk = read(n);
    if (chunk.size() != n) break;
    zs.next_in = reinterpret_cast<Bytef*>(chunk.data());
    zs.avail_in = static_cast<uInt>(chunk.size());
    do {
      char out[65536];
      zs.next_out = reinterpret_cast<Bytef*>(out);
      zs.avail_out = sizeof out;
      result = inflate(&zs, Z_NO_FLUSH);
      content.append(out, sizeof out - zs.avail_out);
    } while (result == Z_OK && zs.avail_out == 0);
    // Z_BUF_ERROR only means the chunk is used up, so the next chunk is read. A short read, the
    // stream end or any other zlib result stops the loop.
    if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) break;
  }
  inflateEnd(&zs);
  return content;
}

std::string summary_content(const learning_database& db, bool with_rp) {
  std::string out;
  // With rp each element takes 18 bytes (id, rp and three CRCs), without it 16. Each queue entry
  // takes 10, and the category CRC ends the summary.
  put_u32(out, static_cast<std::uint32_t>(db.elements.size()));
  for (const stored_element& e : db.elements) {
    put_u32(out, e.id);
    if (with_rp) put_u16(out, e.fields.rp);
    put_u32(out, text_crc(e.q));
    put_u32(out, text_crc(e.a));
    put_u32(out, fields_crc(e.fields));
  }
  put_u32(out, static_cast<std::uint32_t>(db.queue.size()));
  for (const stored_queue_entry& q : db.queue) {
    put_u32(out, text_crc(q.q));
    put_u32(out, text_crc(q.a));
    put_u16(out, q.ctgr);
  }
  put_u32(out, categories_crc(db.categories));
  return out;
}

}  // namespace mnemara::server::testing
