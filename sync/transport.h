// The program's one TCP connection to the sync server: a connect that gives
// up after about four seconds, sends and receives of exactly n bytes, and
// the waiting callback called while any of them waits. Non-blocking socket,
// all waiting done in short poll slices on the calling thread.
#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace mnemara {

// No connection. Descriptor 0 is a valid socket on POSIX, so -1 marks none.
inline constexpr int no_socket = -1;

struct sync_connection {
  int socket = no_socket;
  // The server accepted the login on this socket; cleared by net_close.
  bool logged_in = false;
};

// Kept open and logged in between sync commands.
extern sync_connection sync_conn;

// How long the transport waits. Tests shorten them.
struct transport_timing {
  int connect_slice_ms = 40;
  int connect_empty_slices = 100;  // cnt gives up on the slice after these
  int wait_slice_callback_ms = 5;  // net_wait slice with a waiting callback
  int wait_slice_ms = 500;         // and without one
  int wait_limit_ms = 5000;        // net_wait returns after this much of slices
  // read_netdata and send_netdata give up when no byte has moved for this
  // long, so a silent server cannot hold the program forever.
  int idle_limit_ms = 60000;
};
void set_transport_timing(const transport_timing& timing);
const transport_timing& current_transport_timing();

// While one lives, the transport calls `callback` whenever it waits, so a
// front end stays alive through a sync run; outside, it calls nothing. The
// callback runs in the middle of a run, while staging holds pointers into
// the element list and queue: it must not touch the database (no reviews,
// edits, saves or closing), only keep the front end alive.
class waiting_callback_scope {
 public:
  explicit waiting_callback_scope(std::function<void()> callback);
  ~waiting_callback_scope();
  waiting_callback_scope(const waiting_callback_scope&) = delete;
  waiting_callback_scope& operator=(const waiting_callback_scope&) = delete;

 private:
  std::function<void()> outer_;
};

// A resolved server address, ready for net_connect.
struct host_entry {
  sockaddr_storage address{};
  socklen_t length = 0;
};

// Resolves a host name or address; the first IPv4 address when there is
// one, else the first address. None when the name does not resolve.
std::optional<host_entry> lookup_host(const std::string& host);

// Creates a stream socket for the host's family, non-blocking unless
// blocking is set, with TCP_NODELAY, and starts connecting it to port.
// The socket, or -1 when it cannot be created.
int net_connect(const host_entry& host, std::uint16_t port, int blocking);

// Waits for the connect started by net_connect. 0 = connected; on failure
// the socket is closed: -3 after connect_empty_slices slices without
// progress, -4 on an exceptional condition, -6 on a connect error, -7 when
// the wait itself fails.
int cnt(int socket);

// Calls the waiting callback, then (direction 1) waits until the socket is
// readable or (0) writable, at most wait_limit_ms of slices; direction -1
// returns after the callback. Always 0: the caller retries its receive or
// send either way.
int net_wait(int socket, int direction);

// Receives exactly n bytes: n, or -1 on an error, a closed connection, n < 1
// or idle_limit_ms without a byte.
int read_netdata(int socket, void* buffer, int n);

// Sends exactly n bytes: n, or -1 on an error or idle_limit_ms without
// progress. A closed peer never raises SIGPIPE.
int send_netdata(int socket, const void* buffer, int n);

// 1 when the server has closed the idle socket, else 0.
int net_peer_closed(int socket);

// Closes the socket of sync_conn and forgets the login.
void net_close();

}  // namespace mnemara
