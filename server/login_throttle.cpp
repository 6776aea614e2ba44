/*
 * Counts logins per address and per account name in two tables under one mutex. reserve judges
 * both tables and waits on finished_ while logins in flight hold either table at its limit; it
 * then counts the new login in flight and hands back an attempt. The attempt's destructor, or
 * succeeded(), calls finish, which lowers the in-flight count, records a failure time unless the
 * login succeeded, and wakes the waiters. Entries left with nothing to remember are erased, and
 * each table is capped at limits_.remembered entries.
 */
#include "server/login_throttle.h"

#include <iterator>
#include <utility>

namespace mnemara::server {

login_throttle::attempt::attempt(login_throttle& owner, std::string_view address,
                                 std::string_view account, clock::time_point at)
    : owner_(&owner), address_(address), account_(account), at_(at) {}

// The moved-from attempt loses its owner, so only one of the two ever calls finish.
login_throttle::attempt::attempt(attempt&& other) noexcept
    : owner_(std::exchange(other.owner_, nullptr)),
      address_(std::move(other.address_)),
      account_(std::move(other.account_)),
      at_(other.at_) {}

login_throttle::attempt::~attempt() {
  if (owner_) owner_->finish(*this, true);
}

// Clearing owner_ after finishing keeps the destructor from counting the same login again as
// failed.
void login_throttle::attempt::succeeded() {
  if (owner_) owner_->finish(*this, false);
  owner_ = nullptr;
}

std::optional<login_throttle::attempt> login_throttle::reserve(std::string_view address,
                                                               std::string_view account,
                                                               clock::time_point now) {
  std::unique_lock lock(mutex_);
  // The deadline is taken from the clock, not from now, and bounds all waits of this call
  // together; each wake-up judges both tables again.
  const auto deadline = clock::now() + limits_.in_flight_wait;
  for (;;) {
    const verdict by_address = judge(by_address_, address, limits_.failures_per_address, now);
    const verdict by_account = account.empty()
                                   ? verdict::allowed
                                   : judge(by_account_, account, limits_.failures_per_account, now);
    if (by_address == verdict::full || by_account == verdict::full) return std::nullopt;
    if (by_address == verdict::allowed && by_account == verdict::allowed) break;
    if (finished_.wait_until(lock, deadline) == std::cv_status::timeout) return std::nullopt;
  }
  count_in_flight(by_address_, address, now);
  if (!account.empty()) count_in_flight(by_account_, account, now);
  return attempt(*this, address, account, now);
}

login_throttle::verdict login_throttle::judge(records& table, std::string_view who, int limit,
                                              clock::time_point now) {
  const auto found = table.find(std::string(who));
  if (found == table.end()) return verdict::allowed;
  record& r = found->second;
  while (!r.failures.empty() && now - r.failures.front() >= limits_.window) r.failures.pop_front();
  const int failed = static_cast<int>(r.failures.size());
  if (failed >= limit) return verdict::full;
  return failed + r.in_flight >= limit ? verdict::wait : verdict::allowed;
}

void login_throttle::count_in_flight(records& table, std::string_view who, clock::time_point now) {
  const std::string key(who);
  if (!table.contains(key) && table.size() >= limits_.remembered) {
    forget_expired(table, now);
    // Flooded with fresh names: make room rather than grow without bound.
    while (table.size() >= limits_.remembered) table.erase(table.begin());
  }
  ++table[key].in_flight;
}

void login_throttle::finish(const attempt& login, bool failed) {
  const std::lock_guard lock(mutex_);
  finish_in(by_address_, login.address_, login.at_, failed);
  if (!login.account_.empty()) finish_in(by_account_, login.account_, login.at_, failed);
  finished_.notify_all();
}

void login_throttle::finish_in(records& table, std::string_view who, clock::time_point at,
                               bool failed) {
  // Made room for in a flood, it counts again from here.
  record& r = table[std::string(who)];
  if (r.in_flight > 0) --r.in_flight;
  if (failed) r.failures.push_back(at);
  // An entry with no failures and nothing in flight is erased, so the tables keep only addresses
  // and names that still count.
  if (r.failures.empty() && r.in_flight == 0) table.erase(std::string(who));
}

void login_throttle::forget_expired(records& table, clock::time_point now) {
  for (auto at = table.begin(); at != table.end();) {
    const record& r = at->second;
    const bool expired =
        r.in_flight == 0 && (r.failures.empty() || now - r.failures.back() >= limits_.window);
    at = expired ? table.erase(at) : std::next(at);
  }
}

}  // namespace mnemara::server
