#include "server/login_throttle.h"

#include <algorithm>
#include <iterator>

namespace mnemara::server {

std::optional<login_throttle::attempt> login_throttle::reserve(std::string_view address,
                                                               std::string_view account,
                                                               clock::time_point now) {
  const std::lock_guard lock(mutex_);
  const bool address_ok = under_limit(by_address_, address, limits_.failures_per_address, now);
  const bool account_ok =
      account.empty() || under_limit(by_account_, account, limits_.failures_per_account, now);
  if (!address_ok || !account_ok) return std::nullopt;
  remember(by_address_, address, now);
  if (!account.empty()) remember(by_account_, account, now);
  return attempt{std::string(address), std::string(account), now};
}

void login_throttle::succeeded(const attempt& login) {
  const std::lock_guard lock(mutex_);
  forget(by_address_, login.address, login.at);
  if (!login.account.empty()) forget(by_account_, login.account, login.at);
}

bool login_throttle::under_limit(failures& table, std::string_view who, int limit,
                                 clock::time_point now) {
  const auto found = table.find(std::string(who));
  if (found == table.end()) return true;
  std::deque<clock::time_point>& times = found->second;
  while (!times.empty() && now - times.front() >= limits_.window) times.pop_front();
  return static_cast<int>(times.size()) < limit;
}

void login_throttle::remember(failures& table, std::string_view who, clock::time_point now) {
  const std::string key(who);
  if (!table.contains(key) && table.size() >= limits_.remembered) {
    forget_expired(table, now);
    // Flooded with fresh names: make room rather than grow without bound.
    while (table.size() >= limits_.remembered) table.erase(table.begin());
  }
  // Never longer than its limit: a full list turns every login away.
  table[key].push_back(now);
}

void login_throttle::forget(failures& table, std::string_view who, clock::time_point at) {
  const auto found = table.find(std::string(who));
  if (found == table.end()) return;
  std::deque<clock::time_point>& times = found->second;
  const auto entry = std::ranges::find(times, at);
  if (entry != times.end()) times.erase(entry);
  if (times.empty()) table.erase(found);
}

void login_throttle::forget_expired(failures& table, clock::time_point now) {
  for (auto at = table.begin(); at != table.end();) {
    const bool expired = at->second.empty() || now - at->second.back() >= limits_.window;
    at = expired ? table.erase(at) : std::next(at);
  }
}

}  // namespace mnemara::server
