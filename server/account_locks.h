// Syncs of one account run one at a time: a connection holds its account's
// lock from the sync header to the end of the sync, and another connection
// for the same account waits for it, for a bounded time.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_set>
#include <utility>

namespace mnemara::server {

class account_locks {
 public:
  class guard {
   public:
    guard(account_locks& locks, std::int64_t account) : locks_(&locks), account_(account) {}
    guard(guard&& other) noexcept
        : locks_(std::exchange(other.locks_, nullptr)), account_(other.account_) {}
    guard& operator=(guard&&) = delete;
    ~guard() {
      if (locks_) locks_->release(account_);
    }

   private:
    account_locks* locks_;
    std::int64_t account_;
  };

  // None when the account stayed busy for the whole wait.
  std::optional<guard> acquire(std::int64_t account, std::chrono::milliseconds wait);
  // Whether a sync of the account runs now (the server's tests watch it).
  bool busy(std::int64_t account) const;

 private:
  void release(std::int64_t account);

  mutable std::mutex mutex_;
  std::condition_variable released_;
  std::unordered_set<std::int64_t> busy_;
};

}  // namespace mnemara::server
