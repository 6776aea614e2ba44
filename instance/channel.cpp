/*
 * Client side of the per-user local socket. ask_running_instance builds the path, connects without
 * blocking, checks the peer's user, sends the request and may read one answer line. One deadline
 * covers the whole exchange, so every poll in the helpers waits only for the milliseconds still
 * left. socket_fd closes the socket on every return.
 */
#include "instance/channel.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace mnemara {
namespace {

using steady = std::chrono::steady_clock;

// Closes its descriptor on destruction; a negative one, from a failed socket call, is left alone.
class socket_fd {
 public:
  explicit socket_fd(int fd) : fd_(fd) {}
  ~socket_fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  socket_fd(const socket_fd&) = delete;
  socket_fd& operator=(const socket_fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

int ms_left(steady::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady::now()).count();
  // Clamped at zero so a passed deadline makes poll return at once; a negative timeout would make
  // poll wait forever.
  return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for events on fd until the deadline; false on timeout or error.
bool wait_for(int fd, short events, steady::time_point deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    const int n = ::poll(&p, 1, ms_left(deadline));
    if (n > 0) return true;
    // An interrupted poll is retried with the time then left; any other error ends the wait.
    if (n == 0 || errno != EINTR) return false;
  }
}

// A copy run by another user could sit on the path in a shared temporary
// folder; it is not ours to talk to.
bool peer_is_this_user(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::getuid();
}

bool send_all(int fd, std::string_view bytes, steady::time_point deadline) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL keeps a peer that closed early from raising SIGPIPE; a send that returns zero
    // counts as failure.
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!wait_for(fd, POLLOUT, deadline)) return false;
    } else {
      return false;
    }
  }
  return true;
}

std::optional<std::string> receive_line(int fd, steady::time_point deadline) {
  std::string line;
  char buffer[max_channel_line];
  while (line.size() < static_cast<std::size_t>(max_channel_line)) {
    if (!wait_for(fd, POLLIN, deadline)) return std::nullopt;
    // Reads no more than the room left below max_channel_line, so the line never grows past it:
    // with 10 bytes already held, at most 22 more are read.
    const ssize_t n = ::recv(fd, buffer, sizeof buffer - line.size(), 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return std::nullopt;
    line.append(buffer, static_cast<std::size_t>(n));
    if (const auto end = line.find('\n'); end != std::string::npos) return line.substr(0, end);
  }
  return std::nullopt;
}

}  // namespace

QString single_instance_name() {
  const QString name = QStringLiteral("mnemarapad-%1").arg(::getuid());
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  const QString in_runtime = runtime + '/' + name;
  // A socket path has to fit sun_path, lock file suffix aside.
  if (!runtime.isEmpty() && QFileInfo(runtime).isDir() &&
      in_runtime.toLocal8Bit().size() < static_cast<qsizetype>(sizeof(sockaddr_un::sun_path))) {
    return in_runtime;
  }
  return QDir::tempPath() + '/' + name;
}

instance_reply ask_running_instance(std::string_view request, bool want_answer, int timeout_ms) {
  const auto deadline = steady::now() + std::chrono::milliseconds(timeout_ms);
  const QByteArray path = single_instance_name().toLocal8Bit();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // A path too long for sun_path reports no copy running, the reply's default. The strict check
  // also leaves a zero byte after the path in the zeroed address.
  if (path.size() >= static_cast<qsizetype>(sizeof address.sun_path)) return {};
  std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));

  const socket_fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (fd.get() < 0) return {};
  int result;
  do {
    result = ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    // Refused or missing: nobody listens, a stale socket at most. Anything
    // else (a full backlog) means a copy is there but busy.
    const bool nobody = errno == ECONNREFUSED || errno == ENOENT || errno == ENOTDIR;
    return {.running = !nobody, .answer = std::nullopt};
  }
  // A socket held by another user is reported as no copy running.
  if (!peer_is_this_user(fd.get())) return {};

  instance_reply reply{.running = true, .answer = std::nullopt};
  // An answer is awaited only after the whole request went out; a failed send still reports
  // running.
  if (send_all(fd.get(), request, deadline) && want_answer) {
    reply.answer = receive_line(fd.get(), deadline);
  }
  return reply;
}

std::optional<int> parse_due_count(std::string_view line) {
  // Nine digits keep the value below one billion, inside int, so the loop cannot overflow.
  if (line.empty() || line.size() > 9) return std::nullopt;
  int count = 0;
  for (const char c : line) {
    if (c < '0' || c > '9') return std::nullopt;
    count = count * 10 + (c - '0');
  }
  return count;
}

std::optional<int> ask_running_due_count(int timeout_ms) {
  const instance_reply reply = ask_running_instance(due_request, true, timeout_ms);
  return reply.answer ? parse_due_count(*reply.answer) : std::nullopt;
}

}  // namespace mnemara
