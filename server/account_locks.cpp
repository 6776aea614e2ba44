/*
 * Per-account mutual exclusion over one set of busy ids: acquire waits on the condition variable
 * until its id leaves the set, and release removes the id and wakes every waiter, each rechecking
 * its own id.
 */
#include "server/account_locks.h"

namespace mnemara::server {

std::optional<account_locks::guard> account_locks::acquire(std::int64_t account,
                                                           std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  const bool free = released_.wait_for(lock, wait, [&] { return !busy_.contains(account); });
  if (!free) return std::nullopt;
  busy_.insert(account);
  return guard(*this, account);
}

bool account_locks::busy(std::int64_t account) const {
  const std::lock_guard lock(mutex_);
  return busy_.contains(account);
}

void account_locks::release(std::int64_t account) {
  {
    const std::lock_guard lock(mutex_);
    busy_.erase(account);
  }
  released_.notify_all();
}

}  // namespace mnemara::server
