// The server in-process for protocol tests: a fresh database with account
// "alice" (key "secret"), listening on 127.0.0.1 with a port of its own, its
// clock and challenge fixed, its limits short, every log line collected.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/listener.h"
#include "server/server_context.h"
#include "tests/support/temp_dir.h"

namespace mnemara::server::testing {

inline constexpr std::int64_t server_clock = 1'700'000'000;
inline constexpr challenge_bytes fixed_challenge = {0x11, 0x22, 0x33, 0x44};

class running_server {
 public:
  explicit running_server(const connection_limits& limits = short_limits(),
                          const throttle_limits& throttling = {},
                          const pool_limits& pools = {
                              .logging_in = 16, .logged_in = 16, .per_address = 8});
  ~running_server();
  running_server(const running_server&) = delete;
  running_server& operator=(const running_server&) = delete;

  static connection_limits short_limits();

  std::uint16_t port() const { return listener_->port(); }
  std::unique_ptr<account_store> store() const { return open_sqlite_store(path_); }
  std::int64_t account_id(const std::string& name) const;
  // Whether a sync of the account holds its lock now.
  bool account_busy(const std::string& name) const { return context_.locks.busy(account_id(name)); }
  std::string log_text() const;
  // Stops listening and ends every connection; the log is then complete.
  void stop();

 private:
  mnemara::testing::temp_dir dir_;
  std::string path_;
  server_context context_;
  std::unique_ptr<listener> listener_;
  std::thread thread_;
  mutable std::mutex log_mutex_;
  std::vector<std::string> log_;
};

}  // namespace mnemara::server::testing
