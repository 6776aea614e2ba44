#include "server/login_throttle.h"

#include <iterator>

namespace mnemara::server {

bool login_throttle::allows(std::string_view address, std::string_view account,
                            clock::time_point now) {
  const std::lock_guard lock(mutex_);
  const bool address_ok = under_limit(by_address_, address, limits_.failures_per_address, now);
  return address_ok &&
         (account.empty() || under_limit(by_account_, account, limits_.failures_per_account, now));
}

void login_throttle::record_failure(std::string_view address, std::string_view account,
                                    clock::time_point now) {
  const std::lock_guard lock(mutex_);
  remember(by_address_, address, limits_.failures_per_address, now);
  if (!account.empty()) remember(by_account_, account, limits_.failures_per_account, now);
}

bool login_throttle::under_limit(failures& table, std::string_view who, int limit,
                                 clock::time_point now) {
  const auto found = table.find(std::string(who));
  if (found == table.end()) return true;
  std::deque<clock::time_point>& times = found->second;
  while (!times.empty() && now - times.front() >= limits_.window) times.pop_front();
  return static_cast<int>(times.size()) < limit;
}

void login_throttle::remember(failures& table, std::string_view who, int limit,
                              clock::time_point now) {
  const std::string key(who);
  if (!table.contains(key) && table.size() >= limits_.remembered) {
    forget_expired(table, now);
    // Flooded with fresh names: make room rather than grow without bound.
    while (table.size() >= limits_.remembered) table.erase(table.begin());
  }
  std::deque<clock::time_point>& times = table[key];
  times.push_back(now);
  while (static_cast<int>(times.size()) > limit) times.pop_front();
}

void login_throttle::forget_expired(failures& table, clock::time_point now) {
  for (auto at = table.begin(); at != table.end();) {
    const bool expired = at->second.empty() || now - at->second.back() >= limits_.window;
    at = expired ? table.erase(at) : std::next(at);
  }
}

}  // namespace mnemara::server
