#include "server/listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "server/connection.h"
#include "server/server_log.h"

namespace mnemara::server {
namespace {

// "host:port", IPv6 hosts in brackets; `host` gets the address alone.
std::string describe_address(const sockaddr_storage& address, std::string* host = nullptr) {
  char text[INET6_ADDRSTRLEN] = "?";
  std::uint16_t port = 0;
  std::string shown;
  if (address.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
    port = ntohs(v4.sin_port);
    shown = text;
  } else if (address.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
    port = ntohs(v6.sin6_port);
    shown = std::string("[") + text + "]";
  }
  if (host) *host = shown;
  return shown + ":" + std::to_string(port);
}

int bind_listening_socket(const listen_options& options) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string port = std::to_string(options.port);
  if (const int error = ::getaddrinfo(options.address.c_str(), port.c_str(), &hints, &found))
    throw std::runtime_error("cannot resolve " + options.address + ": " + gai_strerror(error));
  const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owner(found, &::freeaddrinfo);
  std::string last_error = "no address";
  for (const addrinfo* a = found; a; a = a->ai_next) {
    const int s = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (s < 0) continue;
    const int one = 1;
    // A restarted server takes its port back at once.
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(s, a->ai_addr, a->ai_addrlen) == 0 && ::listen(s, SOMAXCONN) == 0) return s;
    last_error = std::strerror(errno);
    ::close(s);
  }
  throw std::runtime_error("cannot listen on " + options.address + " port " + port + ": " +
                           last_error);
}

void prepare_connection_socket(int socket) {
  ::fcntl(socket, F_SETFL, ::fcntl(socket, F_GETFL) | O_NONBLOCK);
  const int one = 1;
  // Lock-step small messages: never wait to fill a segment.
  ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

}  // namespace

listener::listener(const listen_options& options, server_context& context)
    : options_(options), context_(context), pools_(options.pools) {
  socket_ = bind_listening_socket(options);
  if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
    ::close(socket_);
    throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  }
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  ::getsockname(socket_, reinterpret_cast<sockaddr*>(&bound), &length);
  const std::string shown = describe_address(bound, &bound_host_);
  port_ = static_cast<std::uint16_t>(std::stoi(shown.substr(shown.rfind(':') + 1)));
}

listener::~listener() {
  if (socket_ >= 0) ::close(socket_);
  for (int fd : wake_)
    if (fd >= 0) ::close(fd);
}

std::string listener::bound_address() const { return bound_host_ + ":" + std::to_string(port_); }

void listener::stop() {
  const char byte = 1;
  // Nothing to do when the pipe is full: a wake-up is already pending.
  [[maybe_unused]] const ssize_t written = ::write(wake_[1], &byte, 1);
}

void listener::run() {
  // Finished connections' threads are joined at least once a second.
  constexpr int reap_interval_ms = 1000;
  for (;;) {
    join_finished();
    context_.prelogin.flush();
    pollfd watched[2] = {{socket_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(watched, 2, reap_interval_ms) < 0) {
      if (errno == EINTR) continue;
      server_log("poll failed: %s", std::strerror(errno));
      break;
    }
    if (watched[1].revents) break;
    if (!(watched[0].revents & POLLIN)) continue;
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    const int socket =
        ::accept4(socket_, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
    if (socket < 0) {
      // Out of descriptors and the like: the next connection may do better.
      if (errno != EAGAIN && errno != EINTR && errno != ECONNABORTED)
        server_log("accept failed: %s", std::strerror(errno));
      continue;
    }
    std::string host;
    const std::string shown = describe_address(peer, &host);
    if (!admit(socket, host)) {
      context_.prelogin.note(host, prelogin_end::refused);
      ::close(socket);
      continue;
    }
    prepare_connection_socket(socket);
    start_connection(socket, shown);
  }
  end_all_connections();
  context_.prelogin.flush(prelogin_log::clock::now(), true);
}

bool listener::admit(int socket, const std::string& host) {
  const std::lock_guard lock(mutex_);
  const connection_pools::admission admission = pools_.admit(socket, host);
  // Shut down, not closed: its thread closes it once it is out of the
  // pools, and logs that it ended before its login.
  if (admission.dropped) ::shutdown(*admission.dropped, SHUT_RDWR);
  return admission.admitted;
}

void listener::start_connection(int socket, const std::string& peer) {
  // Held while the thread starts, so that it is listed before it can finish.
  const std::lock_guard lock(mutex_);
  try {
    threads_.emplace_back([this, socket, peer] {
      serve_connection(socket, peer, context_, [this, socket] { return log_in(socket); });
      finish_connection(socket);
    });
  } catch (const std::system_error& e) {
    server_log("%s: cannot start a thread: %s", peer.c_str(), e.what());
    pools_.finish(socket);
    ::close(socket);
  }
}

const char* listener::log_in(int socket) {
  const std::lock_guard lock(mutex_);
  return pools_.log_in(socket);
}

void listener::finish_connection(int socket) {
  {
    const std::lock_guard lock(mutex_);
    pools_.finish(socket);
    finished_threads_.push_back(std::this_thread::get_id());
    finished_.notify_all();
  }
  // Closed only now, so that accept cannot hand out the same number while
  // it is still listed.
  ::close(socket);
}

void listener::join_finished() {
  std::vector<std::thread> done;
  {
    const std::lock_guard lock(mutex_);
    for (const std::thread::id id : finished_threads_) {
      const auto found = std::find_if(threads_.begin(), threads_.end(),
                                      [&](const std::thread& t) { return t.get_id() == id; });
      done.push_back(std::move(*found));
      threads_.erase(found);
    }
    finished_threads_.clear();
  }
  for (std::thread& thread : done) thread.join();
}

void listener::end_all_connections() {
  {
    std::unique_lock lock(mutex_);
    // A shut-down socket fails every wait at once; the threads then finish.
    pools_.for_each_socket([](int socket) { ::shutdown(socket, SHUT_RDWR); });
    finished_.wait(lock, [&] { return pools_.empty(); });
  }
  join_finished();
}

}  // namespace mnemara::server
