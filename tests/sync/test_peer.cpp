/*
 * A scripted TCP server on loopback. Builder calls append steps to script_; each step returns an
 * empty string on success or a failure text. start runs the steps in order on one thread, and
 * finish joins it and gives the first failure, prefixed with its step number. Steps share
 * connection_ and received_, which holds one string per accepted connection, so every receive step
 * needs an accept before it. Waits poll in 20 ms slices until 60 seconds pass or the destructor
 * sets stopping_.
 */
#include "tests/sync/test_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace mnemara::testing {
namespace {

constexpr auto step_limit = std::chrono::seconds(60);
constexpr int poll_slice_ms = 20;

sockaddr_in loopback_address(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

}  // namespace

test_peer::test_peer() {
  // Binding to port 0 lets the system choose a free port, which getsockname then reads back.
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = loopback_address(0);
  socklen_t length = sizeof address;
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(listener_, 8) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    throw std::runtime_error("test_peer cannot listen");
  port_ = ntohs(address.sin_port);
}

test_peer::~test_peer() {
  // Setting stopping_ makes any wait in progress return "stopped", so the join cannot hang for the
  // full step limit.
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
  close_connection();
  if (listener_ >= 0) ::close(listener_);
}

host_entry test_peer::loopback() {
  host_entry host;
  // The port stays 0; callers pass the peer's port separately when connecting.
  const sockaddr_in address = loopback_address(0);
  std::memcpy(&host.address, &address, sizeof address);
  host.length = sizeof address;
  return host;
}

std::string test_peer::address() const { return "127.0.0.1:" + std::to_string(port_); }

std::string test_peer::wait_for(int fd, short events, const char* what) {
  if (fd < 0) return std::string("no connection to ") + what;
  const auto deadline = std::chrono::steady_clock::now() + step_limit;
  while (!stopping_) {
    pollfd watched{fd, events, 0};
    // Any ready event counts, hangup and error included; the recv or send that follows then
    // reports what happened.
    if (::poll(&watched, 1, poll_slice_ms) > 0) return {};
    if (std::chrono::steady_clock::now() > deadline) return std::string("timed out in ") + what;
  }
  return "stopped";
}

void test_peer::close_connection() {
  if (connection_ >= 0) ::close(connection_);
  connection_ = -1;
}

test_peer& test_peer::accept() {
  script_.push_back([this]() -> std::string {
    if (std::string failure = wait_for(listener_, POLLIN, "accept"); !failure.empty())
      return failure;
    // A new accept closes any earlier connection and starts a new received_ string for this one.
    close_connection();
    connection_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection_ < 0) return "accept failed";
    received_.emplace_back();
    return {};
  });
  return *this;
}

test_peer& test_peer::send(std::string bytes) {
  script_.push_back([this, bytes = std::move(bytes)]() -> std::string {
    std::size_t done = 0;
    while (done < bytes.size()) {
      if (std::string failure = wait_for(connection_, POLLOUT, "send"); !failure.empty())
        return failure;
      const ssize_t sent = ::send(connection_, bytes.data() + done, bytes.size() - done,
                                  MSG_NOSIGNAL | MSG_DONTWAIT);
      // EAGAIN and EINTR only mean no progress, so the loop waits and tries again.
      if (sent < 0 && errno != EAGAIN && errno != EINTR) return "send failed";
      if (sent > 0) done += static_cast<std::size_t>(sent);
    }
    return {};
  });
  return *this;
}

std::string test_peer::receive_exact(std::size_t n) {
  if (connection_ < 0) return std::string("no connection to receive");
  // The goal is measured from what this connection already received, so successive receive calls
  // add up in one string. The string exists because connection_ is only set by an accept step,
  // which adds it.
  std::string& into = received_.back();
  const std::size_t goal = into.size() + n;
  char buffer[65536];
  while (into.size() < goal) {
    if (std::string failure = wait_for(connection_, POLLIN, "receive"); !failure.empty())
      return failure;
    const std::size_t want = std::min(sizeof buffer, goal - into.size());
    const ssize_t got = ::recv(connection_, buffer, want, MSG_DONTWAIT);
    if (got == 0) return "client closed after " + std::to_string(into.size()) + " bytes";
    if (got < 0 && errno != EAGAIN && errno != EINTR) return "receive failed";
    if (got > 0) into.append(buffer, static_cast<std::size_t>(got));
  }
  return {};
}

test_peer& test_peer::receive(std::size_t n) {
  script_.push_back([this, n] { return receive_exact(n); });
  return *this;
}

// Reads chunks, each a 2-byte little-endian length followed by that many bytes, and inflates them
// as one zlib stream until Z_STREAM_END. A zero length is a failure. Everything read is kept in
// received_.
test_peer& test_peer::receive_stream() {
  script_.push_back([this]() -> std::string {
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return "inflateInit failed";
    unsigned char output[65536];
    int status = Z_OK;
    std::string failure;
    while (status == Z_OK && failure.empty()) {
      if (!(failure = receive_exact(2)).empty()) break;
      const std::string& got = received_.back();
      const std::size_t size = static_cast<unsigned char>(got[got.size() - 2]) |
                               static_cast<unsigned char>(got[got.size() - 1]) << 8;
      if (size == 0) failure = "empty chunk";
      if (!failure.empty() || !(failure = receive_exact(size)).empty()) break;
      // got refers to the same string, whose size now includes the payload, so this points at the
      // chunk's first payload byte.
      zs.next_in = reinterpret_cast<Bytef*>(received_.back().data() + got.size() - size);
      zs.avail_in = static_cast<uInt>(size);
      do {
        zs.next_out = output;
        zs.avail_out = sizeof output;
        status = inflate(&zs, Z_NO_FLUSH);
      } while (status == Z_OK && (zs.avail_in > 0 || zs.avail_out == 0));
      // Z_BUF_ERROR here only means the chunk is used up before the stream's end, so the next
      // chunk is read.
      if (status == Z_BUF_ERROR) status = Z_OK;
    }
    inflateEnd(&zs);
    if (failure.empty() && status != Z_STREAM_END) failure = "broken stream";
    return failure;
  });
  return *this;
}

test_peer& test_peer::receive_until_closed() {
  script_.push_back([this]() -> std::string {
    if (connection_ < 0) return std::string("no connection to receive");
    char buffer[65536];
    for (;;) {
      if (std::string failure = wait_for(connection_, POLLIN, "receive"); !failure.empty())
        return failure;
      const ssize_t got = ::recv(connection_, buffer, sizeof buffer, MSG_DONTWAIT);
      if (got == 0) return {};
      // A reset by the client counts as a closed connection, not a failure.
      if (got < 0 && errno == ECONNRESET) return {};
      if (got < 0 && errno != EAGAIN && errno != EINTR) return "receive failed";
      if (got > 0) received_.back().append(buffer, static_cast<std::size_t>(got));
    }
  });
  return *this;
}

test_peer& test_peer::pause(std::chrono::milliseconds time) {
  script_.push_back([time]() -> std::string {
    std::this_thread::sleep_for(time);
    return {};
  });
  return *this;
}

test_peer& test_peer::mark(std::atomic<bool>& reached) {
  // The flag is held by reference and must outlive the run of the script.
  script_.push_back([&reached]() -> std::string {
    reached = true;
    return {};
  });
  return *this;
}

test_peer& test_peer::close() {
  script_.push_back([this]() -> std::string {
    close_connection();
    return {};
  });
  return *this;
}

test_peer& test_peer::reset() {
  script_.push_back([this]() -> std::string {
    // A linger of zero makes the close send a reset instead of a normal close.
    const linger abort_on_close{1, 0};
    ::setsockopt(connection_, SOL_SOCKET, SO_LINGER, &abort_on_close, sizeof abort_on_close);
    close_connection();
    return {};
  });
  return *this;
}

test_peer& test_peer::stop_listening() {
  script_.push_back([this]() -> std::string {
    ::close(listener_);
    // Later connection attempts find no listener; the destructor skips closing it again.
    listener_ = -1;
    return {};
  });
  return *this;
}

void test_peer::start() {
  // outcome_ is written on the thread and read only after the join in finish.
  thread_ = std::thread([this] { outcome_ = play(); });
}

std::string test_peer::play() {
  for (std::size_t i = 0; i < script_.size(); ++i) {
    // The first failing step ends the run, and steps are numbered from 1 in the message.
    if (std::string failure = script_[i](); !failure.empty())
      return "step " + std::to_string(i + 1) + ": " + failure;
  }
  return {};
}

std::string test_peer::finish() {
  if (thread_.joinable()) thread_.join();
  return outcome_;
}

}  // namespace mnemara::testing
