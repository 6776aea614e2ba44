// What every connection of one server shares: its limits, the account locks,
// the login throttle, how to reach the storage, and its clock and random
// source (both replaceable in tests).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "server/account_locks.h"
#include "server/account_store.h"
#include "server/login_check.h"
#include "server/login_throttle.h"
#include "server/prelogin_log.h"

namespace mnemara::server {

struct connection_limits {
  // From accept to the end of the login message, command byte and header:
  // a device sends them as soon as the challenge is in.
  std::chrono::milliseconds login_grace{5000};
  // Longest wait for the device's next byte (raw reads). The chunk streams
  // wait as long as the transport's idle limit, which serve() sets to this.
  std::chrono::milliseconds idle{60000};
  // Longest wait for another connection's sync of the same account.
  std::chrono::milliseconds account_wait{20000};
  // What one sync may hold in memory (see memory_budget).
  std::size_t memory_cap = std::size_t{128} << 20;
};

struct server_context {
  explicit server_context(const throttle_limits& throttling = {}) : throttle(throttling) {}

  connection_limits limits;
  account_locks locks;
  login_throttle throttle;
  prelogin_log prelogin;
  // One store per connection: stores are used by one thread at a time.
  std::function<std::unique_ptr<account_store>()> open_store;
  std::function<std::int64_t()> now = [] {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  };
  std::function<challenge_bytes()> challenge = random_challenge;
};

}  // namespace mnemara::server
