// Caps on everything a device can make the server hold, so that no peer
// can exhaust memory, whatever it sends.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mnemara::server {

inline constexpr std::uint32_t max_elements = 2'000'000;
inline constexpr std::uint32_t max_queue_entries = 1'000'000;
inline constexpr std::uint32_t max_user_cases = 1'000'000;
inline constexpr std::size_t max_category_name = 127;

}  // namespace mnemara::server
