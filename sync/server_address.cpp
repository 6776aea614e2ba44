/*
 * Splits a server address string into host and port. The port comes from after a closing bracket
 * or after a single colon, and SYNC_PORT is used when none is given.
 */
#include "sync/server_address.h"

#include <charconv>

namespace mnemara {
namespace {

std::optional<std::uint16_t> parse_port(std::string_view digits) {
  unsigned value = 0;
  const char* end = digits.data() + digits.size();
  const auto [at, error] = std::from_chars(digits.data(), end, value);
  // from_chars must consume every digit, so "80x" stops early and is refused; a sign is not
  // accepted, and a value of 0 or above 65535 is refused.
  if (digits.empty() || error != std::errc{} || at != end || value == 0 || value > 65535)
    return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

}  // namespace

std::optional<server_address> parse_server_address(std::string_view value) {
  if (value.empty()) return server_address{};
  std::string_view host = value;
  std::string_view port;
  if (value.front() == '[') {
    const std::size_t close = value.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    // For "[::1]:8080", close is 4 and host becomes "::1"; "[]" gives an empty host, which is
    // refused below.
    host = value.substr(1, close - 1);
    const std::string_view rest = value.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return std::nullopt;
      port = rest.substr(1);
      if (port.empty()) return std::nullopt;
    }
  } else if (const std::size_t colon = value.find(':');
             colon != std::string_view::npos &&
             value.find(':', colon + 1) == std::string_view::npos) {
    host = value.substr(0, colon);
    port = value.substr(colon + 1);
    if (port.empty()) return std::nullopt;
  }
  if (host.empty()) return std::nullopt;
  server_address address{std::string(host), SYNC_PORT};
  if (!port.empty()) {
    const std::optional<std::uint16_t> number = parse_port(port);
    if (!number) return std::nullopt;
    address.port = *number;
  }
  return address;
}

}  // namespace mnemara
