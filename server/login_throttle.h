// Slows down key guessing: after too many failed logins within a window,
// from one address or for one account, further logins from that address or
// for that account are turned away until the window has passed.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace mnemara::server {

struct throttle_limits {
  int failures_per_address = 5;
  int failures_per_account = 10;
  std::chrono::seconds window{60};
  // Addresses or accounts remembered at most; expired ones go first.
  std::size_t remembered = 10000;
};

// Safe to share between connections.
class login_throttle {
 public:
  using clock = std::chrono::steady_clock;

  explicit login_throttle(const throttle_limits& limits) : limits_(limits) {}

  // account: empty when there is no such account (only the address counts).
  bool allows(std::string_view address, std::string_view account, clock::time_point now);
  void record_failure(std::string_view address, std::string_view account, clock::time_point now);

 private:
  using failures = std::unordered_map<std::string, std::deque<clock::time_point>>;

  bool under_limit(failures& table, std::string_view who, int limit, clock::time_point now);
  void remember(failures& table, std::string_view who, int limit, clock::time_point now);
  void forget_expired(failures& table, clock::time_point now);

  throttle_limits limits_;
  std::mutex mutex_;
  failures by_address_;
  failures by_account_;
};

}  // namespace mnemara::server
