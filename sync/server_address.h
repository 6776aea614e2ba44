// Where the sync server is: its address as the settings and the command
// line write it, and the port both ends use when none is given.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mnemara {

inline constexpr std::uint16_t SYNC_PORT = 112;

struct server_address {
  std::string host = "localhost";
  std::uint16_t port = SYNC_PORT;
  bool operator==(const server_address&) const = default;
};

// "host", "host:port", "[v6-address]" or "[v6-address]:port"; a bare IPv6
// address (more than one colon) is a host without a port. Empty = the
// default. None for a malformed value (empty host, port not 1-65535).
std::optional<server_address> parse_server_address(std::string_view value);

}  // namespace mnemara
