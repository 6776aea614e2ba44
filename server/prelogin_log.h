// Connections that end before a login are counted per address and logged
// once a minute, the ten busiest addresses a line each and the others one
// line together: a flood of them, from however many addresses, cannot
// flood the log or bury what matters in it.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>

namespace mnemara::server {

enum class prelogin_end {
  refused,      // no room for another connection
  silent,       // no login within the grace time, or dropped for a newer one
  malformed,    // broke the protocol before its login
  turned_away,  // too many failed logins from its address
};

class prelogin_log {
 public:
  using clock = std::chrono::steady_clock;

  void note(const std::string& host, prelogin_end why, clock::time_point now = clock::now());
  // Logs and forgets the counts of a minute that is over (all of them when
  // `everything`).
  void flush(clock::time_point now = clock::now(), bool everything = false);

 private:
  static constexpr std::size_t kinds = 4;
  void flush_locked(clock::time_point now, bool everything);

  std::mutex mutex_;
  std::map<std::string, std::array<long, kinds>> counts_;
  clock::time_point minute_start_{};
  bool counting_ = false;
};

}  // namespace mnemara::server
