// Caps on everything a device can make the server hold, so that no peer
// can exhaust memory, whatever it sends.
#pragma once

#include <cstddef>
#include <cstdint>

#include "server/protocol_error.h"

namespace mnemara::server {

inline constexpr std::uint32_t max_elements = 2'000'000;
inline constexpr std::uint32_t max_queue_entries = 1'000'000;
inline constexpr std::uint32_t max_user_cases = 1'000'000;
inline constexpr std::size_t max_category_name = 127;

// Bytes one connection may hold of what its device sent or of what was
// loaded for it, counted as they arrive; over the cap the connection ends.
class memory_budget {
 public:
  explicit memory_budget(std::size_t limit) : limit_(limit) {}

  void charge(std::size_t bytes) {
    if (bytes > limit_ - used_)
      throw protocol_error("over the connection's memory cap of " + std::to_string(limit_) +
                           " bytes");
    used_ += bytes;
  }
  // A finished sync gives back what it held.
  void reset() { used_ = 0; }
  std::size_t used() const { return used_; }
  std::size_t limit() const { return limit_; }

 private:
  std::size_t limit_;
  std::size_t used_ = 0;
};

}  // namespace mnemara::server
