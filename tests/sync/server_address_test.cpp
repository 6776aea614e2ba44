/*
 * Tests `parse_server_address` on host and port strings. Empty input means localhost, and a
 * missing port means 112. IPv6 hosts need brackets when followed by a port; a bare "::1" is taken
 * whole as the host. A port must be all digits in 1 to 65535, and the host must be non-empty, or
 * the result is `std::nullopt`.
 */
#include <gtest/gtest.h>

#include <optional>

#include "sync/server_address.h"

namespace mnemara {
namespace {

TEST(server_address, ParsesHostAndOptionalPort) {
  struct case_t {
    const char* value;
    std::optional<server_address> parsed;
  };
  const case_t cases[] = {
      {"", server_address{"localhost", 112}},
      {"sync.example.org", server_address{"sync.example.org", 112}},
      {"sync.example.org:4112", server_address{"sync.example.org", 4112}},
      {"127.0.0.1:65535", server_address{"127.0.0.1", 65535}},
      {"[::1]:9000", server_address{"::1", 9000}},
      {"[::1]", server_address{"::1", 112}},
      {"::1", server_address{"::1", 112}},
      {"host:", std::nullopt},
      {":112", std::nullopt},
      {"host:0", std::nullopt},
      {"host:65536", std::nullopt},
      {"host:12ab", std::nullopt},
      {"host:-1", std::nullopt},
      {"[::1", std::nullopt},
      {"[::1]x", std::nullopt},
      {"[]:112", std::nullopt},
  };
  // The input string is streamed with each failure so the failing case is named.
  for (const case_t& c : cases) EXPECT_EQ(parse_server_address(c.value), c.parsed) << c.value;
}

}  // namespace
}  // namespace mnemara
