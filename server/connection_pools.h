// The connections the server holds, in two pools: those still logging in,
// small and short-lived (a device answers the challenge at once), and
// logged-in syncs. A full login pool makes room for a new connection by
// dropping its oldest one from the address that holds most of the pool, so
// that silent connections from a few addresses cannot keep a device on
// another address out. Not thread-safe: the listener holds its lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace mnemara::server {

struct pool_limits {
  std::size_t logging_in = 32;
  std::size_t logged_in = 128;
  std::size_t per_address = 32;  // both pools together
};

class connection_pools {
 public:
  explicit connection_pools(const pool_limits& limits) : limits_(limits) {}

  struct admission {
    bool admitted = false;
    std::optional<int> dropped;  // the connection to end to make room
  };
  // Refused only when the address already holds its limit.
  admission admit(int socket, const std::string& host);
  // Moves a connection that logged in to the sync pool. Else says why not:
  // it was dropped meanwhile, or the sync pool is full.
  const char* log_in(int socket);
  void finish(int socket);

  bool empty() const { return open_.empty(); }
  void for_each_socket(const std::function<void(int)>& visit) const;

 private:
  enum class state { logging_in, logged_in, dropped };
  struct entry {
    std::string host;
    std::uint64_t order = 0;
    state now = state::logging_in;
  };

  std::optional<int> oldest_of_busiest_address() const;

  pool_limits limits_;
  std::map<int, entry> open_;
  std::map<std::string, std::size_t> per_host_;
  std::uint64_t next_order_ = 0;
  std::size_t logging_in_ = 0;
  std::size_t logged_in_ = 0;
};

}  // namespace mnemara::server
