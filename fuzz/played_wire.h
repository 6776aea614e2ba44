// The server's side of a connection for the sync fuzz targets: the bytes
// wait in a socket pair whose sending end is then shut.
#pragma once

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace mnemara::fuzzing {

// Plays the wire through a socket pair whose sending end is then shut, so
// the reader meets a closed connection after the last byte. What does not
// fit the pair's buffer is cut off, as a connection that stops there.
class played_wire {
 public:
  played_wire(const std::uint8_t* data, std::size_t size) {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) std::abort();
    reader_ = pair[0];
    server_ = pair[1];
    ::fcntl(server_, F_SETFL, O_NONBLOCK);
    while (size > 0) {
      const ssize_t sent = ::send(server_, data, size, MSG_NOSIGNAL);
      if (sent <= 0) break;
      data += sent;
      size -= static_cast<std::size_t>(sent);
    }
    ::shutdown(server_, SHUT_WR);
  }
  ~played_wire() {
    ::close(reader_);
    ::close(server_);
  }
  int socket() const { return reader_; }

 private:
  int reader_;
  int server_;
};

}  // namespace mnemara::fuzzing
