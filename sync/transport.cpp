/*
 * Implements the sync transport over POSIX sockets: name lookup, a non-blocking connect waited out
 * in poll slices, exact-length sends and receives that wait in slices whenever the socket would
 * block, and a check whether an idle peer has closed. The waits in cnt and in the send and receive
 * loops go through net_wait, which first calls the current waiting callback.
 * waiting_callback_scope installs a callback and restores the previous one on destruction, so
 * scopes nest. The timing, the callback and the record of a connect that failed at once are shared
 * by all calls. net_connect resets that record and cnt reads it, so cnt must follow net_connect on
 * the same socket.
 */
#include "sync/transport.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>

#include "platform/error_log.h"

namespace mnemara {

sync_connection sync_conn;

namespace {

using steady = std::chrono::steady_clock;

// Holds the defaults until set_transport_timing replaces them.
transport_timing timing;
std::function<void()> waiting_callback;

// A connect that failed at once (possible on POSIX, not only later through
// SO_ERROR): cnt reports it as the connect error it is.
struct immediate_failure_t {
  // socket stays no_socket unless the latest net_connect failed at once.
  int socket = no_socket;
  int error = 0;
} immediate_failure;

void call_waiting_callback() {
  // A copy: the callback may not touch the transport, but may be replaced.
  const std::function<void()> callback = waiting_callback;
  if (callback) callback();
}

void close_socket(int socket) {
  // Cleared before the close because the next socket may reuse the descriptor number and would
  // otherwise inherit this failure.
  if (immediate_failure.socket == socket) immediate_failure = {};
  ::close(socket);
}

// Only IPv4 and IPv6 carry a port; any other family makes net_connect return -1.
bool set_port(host_entry& host, std::uint16_t port) {
  if (host.address.ss_family == AF_INET) {
    reinterpret_cast<sockaddr_in*>(&host.address)->sin_port = htons(port);
    return true;
  }
  if (host.address.ss_family == AF_INET6) {
    reinterpret_cast<sockaddr_in6*>(&host.address)->sin6_port = htons(port);
    return true;
  }
  return false;
}

bool idle_too_long(steady::time_point last_progress) {
  return steady::now() - last_progress > std::chrono::milliseconds(timing.idle_limit_ms);
}

// Result of one connect slice: the events, 0 when the slice passed empty,
// -1 when poll failed.
int poll_connect_slice(int socket, short& revents) {
  pollfd watched{socket, POLLOUT | POLLPRI, 0};
  const int result = ::poll(&watched, 1, timing.connect_slice_ms);
  revents = watched.revents;
  // An interrupted poll counts as an empty slice, costing one of cnt's allowed slices.
  if (result < 0 && errno == EINTR) return 0;
  // Polling an invalid descriptor reports POLLNVAL instead of failing. It is turned into a failure
  // with EBADF, so cnt logs it and gives up with -7.
  if (result > 0 && (revents & POLLNVAL)) {
    errno = EBADF;
    return -1;
  }
  return result;
}

int connect_error(int socket, short revents) {
  if (immediate_failure.socket == socket) return immediate_failure.error;
  // Without a writable, error or hangup event the connect has not finished, so there is no error
  // to read yet.
  if (!(revents & (POLLOUT | POLLERR | POLLHUP))) return 0;
  int value = 0;
  socklen_t length = sizeof value;
  // If SO_ERROR itself cannot be read, that errno stands as the connect error.
  if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &value, &length) != 0) value = errno;
  return value;
}

}  // namespace

waiting_callback_scope::waiting_callback_scope(std::function<void()> callback)
    : outer_(std::exchange(waiting_callback, std::move(callback))) {}

waiting_callback_scope::~waiting_callback_scope() { waiting_callback = std::move(outer_); }

void set_transport_timing(const transport_timing& t) { timing = t; }
const transport_timing& current_transport_timing() { return timing; }

std::optional<host_entry> lookup_host(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return std::nullopt;
  const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owner(found, &::freeaddrinfo);
  // Falls back to the first result when no IPv4 address is found.
  const addrinfo* chosen = found;
  for (const addrinfo* a = found; a; a = a->ai_next) {
    if (a->ai_family == AF_INET) {
      chosen = a;
      break;
    }
  }
  // Keeps the memcpy below within sockaddr_storage.
  if (chosen->ai_addrlen > sizeof(sockaddr_storage)) return std::nullopt;
  host_entry entry;
  std::memcpy(&entry.address, chosen->ai_addr, chosen->ai_addrlen);
  entry.length = chosen->ai_addrlen;
  return entry;
}

int net_connect(const host_entry& host, std::uint16_t port, int blocking) {
  immediate_failure = {};
  host_entry target = host;
  if (!set_port(target, port)) return -1;
  const int socket = ::socket(target.address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket < 0) return -1;
  if (!blocking) ::fcntl(socket, F_SETFL, ::fcntl(socket, F_GETFL) | O_NONBLOCK);
  // The protocol is lock-step small messages: never wait to fill a segment.
  const int one = 1;
  ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  // EINPROGRESS and EINTR mean the connect goes on in the background for cnt to wait out. Any
  // other error is recorded for cnt, and the socket is still returned.
  if (::connect(socket, reinterpret_cast<const sockaddr*>(&target.address), target.length) != 0 &&
      errno != EINPROGRESS && errno != EINTR) {
    immediate_failure = {socket, errno};
  }
  return socket;
}

int cnt(int socket) {
  int empty_slices = 0;
  for (;;) {
    short revents = 0;
    // A recorded immediate failure skips polling. The error check then returns that errno, and cnt
    // ends with -6.
    const int result = immediate_failure.socket == socket ? 1 : poll_connect_slice(socket, revents);
    if (result < 0) {
      error_log("select() returned %d, errno=%d\n", result, errno);
      close_socket(socket);
      return -7;
    }
    if (result == 0) {
      // With the default timing, cnt gives up on the 101st empty slice of 40 ms, about 4 s plus
      // the time spent in callbacks.
      if (++empty_slices > timing.connect_empty_slices) {
        close_socket(socket);
        return -3;
      }
      // Direction -1 only calls the waiting callback between slices and does not wait itself.
      net_wait(socket, -1);
      continue;
    }
    if (const int error = connect_error(socket, revents); error != 0) {
      error_log("cnt(): getsockopt(), valopt==%d\n", error);
      close_socket(socket);
      return -6;
    }
    // Checked before the error events: writable with no SO_ERROR means connected.
    if (revents & POLLOUT) return 0;
    if (revents & (POLLPRI | POLLERR | POLLHUP)) {
      close_socket(socket);
      return -4;
    }
  }
}

int net_wait(int socket, int direction) {
  call_waiting_callback();
  if (direction < 0) return 0;
  int elapsed_ms = 0;
  for (;;) {
    // With a callback, slices are 5 ms so it is called often; without one they are 500 ms. With
    // the defaults and a callback, about a thousand slices pass before the 5000 ms limit ends the
    // wait.
    const int slice_ms = waiting_callback ? timing.wait_slice_callback_ms : timing.wait_slice_ms;
    elapsed_ms += slice_ms;
    pollfd watched{socket, static_cast<short>(direction == 1 ? POLLIN : POLLOUT), 0};
    // Returns on readiness or when the limit passes, without saying which; the caller's next recv
    // or send tells.
    if (::poll(&watched, 1, slice_ms) == 1 || elapsed_ms > timing.wait_limit_ms) return 0;
    call_waiting_callback();
  }
}

int read_netdata(int socket, void* buffer, int n) {
  // Asking for nothing reads like a closed connection, as a recv of 0 does.
  if (n < 1) return -1;
  auto* bytes = static_cast<unsigned char*>(buffer);
  int remaining = n;
  // The idle clock restarts on every byte received, so only a stall of idle_limit_ms fails a slow
  // but steady transfer.
  steady::time_point last_progress = steady::now();
  while (remaining > 0) {
    const ssize_t got =
        ::recv(socket, bytes + (n - remaining), static_cast<std::size_t>(remaining), 0);
    if (got > 0) {
      remaining -= static_cast<int>(got);
      last_progress = steady::now();
    } else if (got == 0) {
      return -1;
    } else if (errno == EINTR) {
      continue;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (idle_too_long(last_progress)) {
        error_log("read_netdata(), nothing received for %d ms\n", timing.idle_limit_ms);
        return -1;
      }
      net_wait(socket, 1);
    } else {
      error_log("read_netdata(), ii=%d,WSAECONNRESET\n", static_cast<int>(got));
      return -1;
    }
  }
  return n;
}

int send_netdata(int socket, const void* buffer, int n) {
  // A length of 0 sends nothing and returns 0, unlike read_netdata, which refuses it.
  if (n < 0) return -1;
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  int remaining = n;
  steady::time_point last_progress = steady::now();
  while (remaining > 0) {
    const ssize_t sent =
        ::send(socket, bytes + (n - remaining), static_cast<std::size_t>(remaining), MSG_NOSIGNAL);
    if (sent >= 0) {
      remaining -= static_cast<int>(sent);
      last_progress = steady::now();
    } else if (errno == EINTR) {
      continue;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (idle_too_long(last_progress)) {
        error_log("send_netdata(), nothing sent for %d ms\n", timing.idle_limit_ms);
        return -1;
      }
      net_wait(socket, 0);
    } else if (errno == ECONNRESET) {
      error_log("Connection was reset by peer\n");
      return -1;
    } else {
      error_log("send() returned %d,errno=%d\n", static_cast<int>(sent), errno);
      return -1;
    }
  }
  return n;
}

int net_peer_closed(int socket) {
  pollfd watched{socket, POLLIN, 0};
  // No pending event means the peer has not closed. Readable with zero bytes waiting means the
  // stream has ended.
  if (::poll(&watched, 1, 0) != 1) return 0;
  int waiting = 0;
  // A socket that cannot even be asked is as good as closed.
  if (::ioctl(socket, FIONREAD, &waiting) != 0) return 1;
  return waiting == 0 ? 1 : 0;
}

void net_close() {
  if (sync_conn.socket != no_socket) close_socket(sync_conn.socket);
  // Also clears logged_in, so the next command logs in again.
  sync_conn = {};
}

}  // namespace mnemara
