// Bounded copies of texts.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace mnemara {

// The text whole when it has fewer than n bytes, else its first n - 1 bytes
// (n counts a terminator, as the record buffers do). n must be at least 1.
std::string strdup_max(std::string_view text, std::size_t n);

}  // namespace mnemara
