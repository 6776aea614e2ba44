/*
 * Moves exact byte counts over a non-blocking socket. move_all calls recv or send in a loop, and
 * when the socket answers EAGAIN or EWOULDBLOCK it waits in poll until the socket is ready or the
 * deadline passes. read_before keeps one fixed deadline. read_idle and send_idle push the deadline
 * forward by the idle limit after each piece that moves, so only a stall ends them.
 */
#include "server/socket_io.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

namespace mnemara::server {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// True when the socket became ready for `events` before the deadline.
bool wait_until(int socket, short events, steady_time deadline) {
  // Each poll waits at most one second, and each round works out again how long is left. With 2500
  // ms left it polls 1000, 1000, then 500. EINTR loops again instead of failing.
  for (;;) {
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd watched{socket, events, 0};
    const int ready =
        ::poll(&watched, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
}

// The deadline moves with every byte when `idle` is set.
template <typename Move>
bool move_all(int socket, short events, std::size_t n, steady_time deadline, milliseconds idle,
              Move move) {
  std::size_t done = 0;
  while (done < n) {
    const ssize_t moved = move(done);
    if (moved > 0) {
      done += static_cast<std::size_t>(moved);
      // With idle 0 the caller's deadline stays fixed; otherwise each moved piece restarts the
      // idle window.
      if (idle.count() > 0) deadline = steady_clock::now() + idle;
      continue;
    }
    // recv returning 0 means the peer closed the connection.
    if (moved == 0) return false;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
    if (!wait_until(socket, events, deadline)) return false;
  }
  return true;
}

bool read_all(int socket, void* buffer, std::size_t n, steady_time deadline, milliseconds idle) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  return move_all(socket, POLLIN, n, deadline, idle,
                  [&](std::size_t done) { return ::recv(socket, bytes + done, n - done, 0); });
}

}  // namespace

bool read_before(int socket, void* buffer, std::size_t n, steady_time deadline) {
  return read_all(socket, buffer, n, deadline, milliseconds(0));
}

bool read_idle(int socket, void* buffer, std::size_t n, milliseconds idle) {
  return read_all(socket, buffer, n, steady_clock::now() + idle, idle);
}

bool send_idle(int socket, const void* buffer, std::size_t n, milliseconds idle) {
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  return move_all(socket, POLLOUT, n, steady_clock::now() + idle, idle, [&](std::size_t done) {
    const ssize_t sent = ::send(socket, bytes + done, n - done, MSG_NOSIGNAL);
    // A send of 0 bytes is no closed connection, only no progress.
    if (sent == 0) errno = EAGAIN;
    // Turning 0 into -1 with EAGAIN sends move_all to wait for POLLOUT instead of ending as if the
    // peer had closed.
    return sent == 0 ? ssize_t{-1} : sent;
  });
}

}  // namespace mnemara::server
