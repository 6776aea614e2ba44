// A relay between the device and the server, on a port of its own: it
// forwards every connection and can pull the plug at an exact byte of what
// the server sends, which is how the tests kill the server in the middle of
// a transfer: the device cannot end a download, nor an upload, before it has
// read the server's last byte. Once tripped it turns every new connection
// away at once, as a host whose server has gone.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <thread>

namespace mnemara::e2e {

class relay {
 public:
  explicit relay(std::uint16_t server_port);
  ~relay();
  relay(const relay&) = delete;
  relay& operator=(const relay&) = delete;

  std::uint16_t port() const { return port_; }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

  // After `bytes` bytes from the server on one connection: stop forwarding,
  // run `action` (kill the server) and close the connection.
  void trip_after(std::size_t bytes, std::function<void()> action);
  bool tripped() const { return tripped_; }

 private:
  void accept_loop();
  void forward(int device, int server);

  std::uint16_t server_port_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::size_t limit_ = 0;
  std::function<void()> action_;
  std::atomic<bool> tripped_{false};
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace mnemara::e2e
