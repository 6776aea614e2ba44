// The listening socket and the accept loop: one thread per connection, the
// connection pools (logging in, logged in, per address), and a stop that
// ends every connection and joins its thread (so that nothing of it
// outlives run()).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/connection_pools.h"
#include "server/server_context.h"
#include "sync/server_address.h"

namespace mnemara::server {

struct listen_options {
  std::string address = "0.0.0.0";  // an address or host name to bind
  std::uint16_t port = SYNC_PORT;   // 0: the system picks one
  pool_limits pools;
};

class listener {
 public:
  // Binds and listens; raises std::runtime_error when that fails.
  listener(const listen_options& options, server_context& context);
  ~listener();
  listener(const listener&) = delete;
  listener& operator=(const listener&) = delete;

  // "127.0.0.1:112" or "[::1]:112": where devices reach it.
  std::string bound_address() const;
  std::uint16_t port() const { return port_; }

  // Accepts connections until stop(); then ends those still open and waits
  // for their threads.
  void run();
  // Safe from a signal handler and from any thread.
  void stop();

 private:
  bool admit(int socket, const std::string& host);
  void start_connection(int socket, const std::string& peer);
  const char* log_in(int socket);
  void finish_connection(int socket);
  // Joins the threads whose connection has ended.
  void join_finished();
  void end_all_connections();

  listen_options options_;
  server_context& context_;
  int socket_ = -1;
  int wake_[2] = {-1, -1};  // stop() writes here to wake run()
  std::uint16_t port_ = 0;
  std::string bound_host_;

  std::mutex mutex_;
  std::condition_variable finished_;
  connection_pools pools_;
  std::list<std::thread> threads_;
  std::vector<std::thread::id> finished_threads_;
};

}  // namespace mnemara::server
