// What one sync may hold in memory. Everything it builds, from what the
// device sends or from what was loaded for it, is charged before it is
// allocated; over the cap the sync ends. What is freed before the sync ends
// is given back (a list's old block, a scope's work), so the sum of the
// charges bounds what the sync holds at any moment.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "server/protocol_error.h"

namespace mnemara::server {

// Raised by a charge over the cap.
class memory_cap_error : public protocol_error {
 public:
  using protocol_error::protocol_error;
};

class memory_budget {
 public:
  explicit memory_budget(std::size_t limit) : limit_(limit) {}

  void charge(std::size_t bytes) {
    if (bytes > limit_ - used_)
      throw memory_cap_error("over the sync memory cap of " + describe(limit_));
    used_ += bytes;
    peak_ = std::max(peak_, used_);
  }
  void release(std::size_t bytes) { used_ -= std::min(bytes, used_); }
  std::size_t used() const { return used_; }
  std::size_t peak() const { return peak_; }
  std::size_t limit() const { return limit_; }

  // Gives back at its end what was charged during its life: for work whose
  // results all die with the scope.
  class scope {
   public:
    explicit scope(memory_budget& budget) : budget_(budget), used_before_(budget.used_) {}
    ~scope() { budget_.used_ = std::min(budget_.used_, used_before_); }
    scope(const scope&) = delete;
    scope& operator=(const scope&) = delete;

   private:
    memory_budget& budget_;
    std::size_t used_before_;
  };

 private:
  static std::string describe(std::size_t bytes) {
    if (bytes % (1 << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    return std::to_string(bytes) + " bytes";
  }

  std::size_t limit_;
  std::size_t used_ = 0;
  std::size_t peak_ = 0;
};

// The heap block behind a text of that length: none while it fits inside
// the string object, else its bytes, terminator and the allocator's header.
constexpr std::size_t text_cost(std::size_t length) {
  constexpr std::size_t kept_inline = 15;
  constexpr std::size_t allocator_header = 16;
  return length <= kept_inline ? 0 : length + 1 + allocator_header;
}

// Exactly n places, charged; the block it replaces is given back.
template <typename T>
void charged_reserve(std::vector<T>& v, std::size_t n, memory_budget& budget) {
  if (n <= v.capacity()) return;
  budget.charge(n * sizeof(T));
  const std::size_t old_block = v.capacity() * sizeof(T);
  v.reserve(n);
  budget.release(old_block);
}

// Appends one item; each growth of the block is charged (the old block and
// the new one are held together while the items move).
template <typename T, typename Item>
void charged_push_back(std::vector<T>& v, Item&& item, memory_budget& budget) {
  if (v.size() == v.capacity()) charged_reserve(v, v.empty() ? 16 : 2 * v.capacity(), budget);
  v.push_back(std::forward<Item>(item));
}

}  // namespace mnemara::server
