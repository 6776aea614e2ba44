/*
 * Forwards loopback TCP connections from a port of its own to the server's port, one connection at
 * a time on a single background thread. forward counts the bytes coming from the server; once the
 * limit set by trip_after is reached, it marks the relay tripped, runs the action and drops the
 * connection. After that, later connections are closed without any attempt to reach the server.
 * The destructor sets stopping_ and shuts the listener down so that a blocked accept4 returns
 * before the join.
 */
#include "tests/e2e/relay.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace mnemara::e2e {
namespace {

sockaddr_in loopback(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

int connect_to(std::uint16_t port) {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in address = loopback(port);
  if (::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(s);
    return -1;
  }
  return s;
}

bool send_all(int fd, const char* bytes, std::size_t n) {
  while (n > 0) {
    // MSG_NOSIGNAL makes a vanished peer return an error instead of raising SIGPIPE.
    const ssize_t sent = ::send(fd, bytes, n, MSG_NOSIGNAL);
    if (sent <= 0) return false;
    bytes += sent;
    n -= static_cast<std::size_t>(sent);
  }
  return true;
}

}  // namespace

relay::relay(std::uint16_t server_port) : server_port_(server_port) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Port 0 lets the kernel choose a free port; getsockname reads back which one it chose.
  sockaddr_in address = loopback(0);
  ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::listen(listener_, 16);
  socklen_t length = sizeof address;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { accept_loop(); });
}

relay::~relay() {
  stopping_ = true;
  ::shutdown(listener_, SHUT_RDWR);
  thread_.join();
  ::close(listener_);
}

void relay::trip_after(std::size_t bytes, std::function<void()> action) {
  limit_ = bytes;
  action_ = std::move(action);
}

// One connection at a time, forwarded in this thread: the device makes one.
void relay::accept_loop() {
  while (!stopping_) {
    const int device = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    // Failed accepts, including those after the shutdown in the destructor, loop back to check
    // stopping_.
    if (device < 0) continue;
    // Once tripped, no server connection is attempted, so the device's connection is closed at
    // once.
    const int server = tripped_ ? -1 : connect_to(server_port_);
    if (server >= 0) {
      forward(device, server);
      ::close(server);
    }
    ::close(device);
  }
}

void relay::forward(int device, int server) {
  std::size_t moved[2] = {0, 0};  // to the device, to the server
  char buffer[16384];
  for (;;) {
    pollfd watched[2] = {{server, POLLIN, 0}, {device, POLLIN, 0}};
    // The 200 ms timeout lets stopping_ be noticed even on an idle connection.
    if (::poll(watched, 2, 200) < 0 || stopping_) return;
    for (int side = 0; side < 2; ++side) {
      if (!watched[side].revents) continue;
      const int from = side == 0 ? server : device;
      const int to = side == 0 ? device : server;
      const bool watched_side = side == 0;
      std::size_t want = sizeof buffer;
      // Reads from the server never go past the limit, so exactly `limit_` bytes reach the device
      // before the trip.
      if (watched_side && action_) want = std::min(want, limit_ - moved[side]);
      const ssize_t got = ::recv(from, buffer, want, 0);
      // Either side closing or failing ends the forwarding of this connection.
      if (got <= 0 || !send_all(to, buffer, static_cast<std::size_t>(got))) return;
      moved[side] += static_cast<std::size_t>(got);
      if (watched_side && action_ && moved[side] >= limit_) {
        tripped_ = true;
        action_();
        return;
      }
    }
  }
}

}  // namespace mnemara::e2e
