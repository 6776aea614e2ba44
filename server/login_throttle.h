// Slows down key guessing: after too many failed logins within a window,
// from one address or for one account name, further logins from that
// address or for that name are turned away until the window has passed.
// A login counts from the moment it is let through: while as many are in
// flight as would reach the limit, the next one waits for their outcome, so
// guesses sent at the same moment cannot slip past the limit together, and
// devices behind one address that log in at once only queue for a moment.
// Names count whether or not such an account exists, so that a login turned
// away tells nothing about it.
#pragma once

#include <chrono>
#include <condition_variable>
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
  // Longest wait for the outcome of logins in flight.
  std::chrono::milliseconds in_flight_wait{2000};
};

// Safe to share between connections.
class login_throttle {
 public:
  using clock = std::chrono::steady_clock;

  // A login let through: it counts as failed when it ends without
  // succeeded().
  class attempt {
   public:
    attempt(login_throttle& owner, std::string_view address, std::string_view account,
            clock::time_point at);
    attempt(attempt&& other) noexcept;
    attempt& operator=(attempt&&) = delete;
    ~attempt();
    void succeeded();

   private:
    friend class login_throttle;
    login_throttle* owner_;
    std::string address_;
    std::string account_;
    clock::time_point at_;
  };

  explicit login_throttle(const throttle_limits& limits) : limits_(limits) {}
  const throttle_limits& limits() const { return limits_; }

  // None when the address or the name is over its limit, or logins in
  // flight kept it at the limit for the whole wait. account: empty when
  // the login message names none (only the address counts).
  std::optional<attempt> reserve(std::string_view address, std::string_view account,
                                 clock::time_point now);

 private:
  struct record {
    std::deque<clock::time_point> failures;
    int in_flight = 0;
  };
  using records = std::unordered_map<std::string, record>;
  enum class verdict { allowed, full, wait };

  verdict judge(records& table, std::string_view who, int limit, clock::time_point now);
  void count_in_flight(records& table, std::string_view who, clock::time_point now);
  void finish(const attempt& login, bool failed);
  void finish_in(records& table, std::string_view who, clock::time_point at, bool failed);
  void forget_expired(records& table, clock::time_point now);

  throttle_limits limits_;
  std::mutex mutex_;
  std::condition_variable finished_;
  records by_address_;
  records by_account_;
};

}  // namespace mnemara::server
