// Slows down key guessing: after too many failed logins within a window,
// from one address or for one account name, further logins from that
// address or for that name are turned away until the window has passed.
// A login counts against both limits from the moment it is let through
// until it succeeds, so logins checked at the same time cannot slip past
// the limit together. Names count whether or not such an account exists,
// so that a turned-away login tells nothing about it.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace mnemara::server {

struct throttle_limits {
  int failures_per_address = 5;
  int failures_per_account = 10;
  std::chrono::seconds window{60};
  // Addresses or names remembered at most; expired ones go first.
  std::size_t remembered = 10000;
};

// Safe to share between connections.
class login_throttle {
 public:
  using clock = std::chrono::steady_clock;

  // A login let through; it counts as failed unless succeeded() is called.
  struct attempt {
    std::string address;
    std::string account;
    clock::time_point at;
  };

  explicit login_throttle(const throttle_limits& limits) : limits_(limits) {}

  // None when the address or the name is over its limit. account: empty
  // when the login message names none (only the address counts).
  std::optional<attempt> reserve(std::string_view address, std::string_view account,
                                 clock::time_point now);
  // The login succeeded: it no longer counts.
  void succeeded(const attempt& login);

 private:
  using failures = std::unordered_map<std::string, std::deque<clock::time_point>>;

  bool under_limit(failures& table, std::string_view who, int limit, clock::time_point now);
  void remember(failures& table, std::string_view who, clock::time_point now);
  void forget(failures& table, std::string_view who, clock::time_point at);
  void forget_expired(failures& table, clock::time_point now);

  throttle_limits limits_;
  std::mutex mutex_;
  failures by_address_;
  failures by_account_;
};

}  // namespace mnemara::server
