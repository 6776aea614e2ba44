// Small learning databases for the server's tests, built field by field.
#pragma once

#include <cstdint>
#include <string>

#include "server/learning_database.h"

namespace mnemara::server::testing {

inline constexpr std::uint32_t sample_start = 1'300'000'000;

stored_element sample_element(std::uint32_t id, const std::string& q, const std::string& a,
                              std::uint16_t day = 5, std::uint16_t rp = 1);

// Two categories (the second a child of the first, with an image and a
// font), three elements, two queue entries, distinct weights, two user cases.
learning_database sample_database();

}  // namespace mnemara::server::testing
