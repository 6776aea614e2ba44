// A scripted sync server for the tests: listens on 127.0.0.1 (port chosen by
// the system) and, in a thread of its own, plays a script of steps over the
// connections it accepts, recording every byte it receives. Each step waits
// at most a few seconds, so a client that misbehaves fails the script
// instead of hanging the test.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "sync/login.h"
#include "sync/messages_wire.h"
#include "sync/transport.h"

namespace mnemara::testing {

// What a client sends after its login: the command byte and the sync header.
constexpr std::size_t command_and_header = 15;
// Where the mode byte of the first sync header lies in what a connection
// received.
constexpr std::size_t first_mode_at = login_message_size + 2;

// The server state a peer answers with: start, last change, clock offset 0.
inline std::string server_state(std::uint32_t start, std::uint32_t last_modified) {
  std::string bytes;
  put_u32(bytes, start);
  put_u32(bytes, last_modified);
  put_u32(bytes, 0);
  return bytes;
}

class test_peer {
 public:
  test_peer();
  ~test_peer();
  test_peer(const test_peer&) = delete;
  test_peer& operator=(const test_peer&) = delete;

  std::uint16_t port() const { return port_; }
  // 127.0.0.1, ready for net_connect.
  static host_entry loopback();
  // "127.0.0.1:port", a server address.
  std::string address() const;

  // Script steps, played in this order once start() is called.
  test_peer& accept();  // takes the next connection; later steps use it
  test_peer& send(std::string bytes);
  test_peer& receive(std::size_t n);  // n bytes, recorded
  test_peer& receive_until_closed();  // everything until the client closes
  // One compressed chunk stream, up to the end of its zlib stream, recorded.
  test_peer& receive_stream();
  test_peer& pause(std::chrono::milliseconds time);
  test_peer& close();  // an orderly close of the connection
  // Sets `reached` once the steps before it have played, for a test that
  // must not go on before then.
  test_peer& mark(std::atomic<bool>& reached);
  test_peer& reset();           // an abortive close: the client sees a reset
  test_peer& stop_listening();  // later connects are refused
  void start();

  // Waits for the script to end: empty when every step played, else what
  // went wrong.
  std::string finish();
  // What each accepted connection received, in accept order. Call after
  // finish().
  const std::vector<std::string>& received() const { return received_; }

 private:
  using step = std::function<std::string()>;
  std::string play();
  std::string wait_for(int fd, short events, const char* what);
  // Receives n more bytes of the current connection into received_.
  std::string receive_exact(std::size_t n);
  void close_connection();

  int listener_ = -1;
  int connection_ = -1;
  std::uint16_t port_ = 0;
  std::vector<step> script_;
  std::vector<std::string> received_;
  std::thread thread_;
  std::string outcome_;
  std::atomic<bool> stopping_{false};
};

}  // namespace mnemara::testing
