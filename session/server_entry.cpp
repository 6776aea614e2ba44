#include "session/server_entry.h"

#include <algorithm>
#include <cctype>

#include "sync/server_address.h"

namespace mnemara {
namespace {

std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool host_character(unsigned char c) {
  // Letters of any script (UTF-8 bytes), digits, and what names and
  // addresses use: dots, hyphens, underscores, the colons of IPv6 and "%"
  // of its zone.
  return c >= 0x80 || std::isalnum(c) || c == '.' || c == '-' || c == '_' || c == ':' || c == '%';
}

std::string joined(const server_address& address) {
  const bool v6 = address.host.find(':') != std::string::npos;
  return (v6 ? "[" + address.host + "]" : address.host) + ":" + std::to_string(address.port);
}

}  // namespace

std::uint16_t default_server_port() { return SYNC_PORT; }

server_entry server_entry_of(std::string_view kept) {
  const std::optional<server_address> parsed = parse_server_address(kept);
  if (!parsed) return {std::string(kept), SYNC_PORT};
  return {parsed->host, parsed->port};
}

std::optional<std::string> kept_server_value(const server_entry& typed) {
  const std::string_view host = trimmed(typed.host);
  if (host.empty() || typed.port == 0) return std::nullopt;
  if (!std::all_of(host.begin(), host.end(),
                   [](char c) { return host_character(static_cast<unsigned char>(c)); }))
    return std::nullopt;
  // One colon is a port typed into the host field; IPv6 has more.
  if (std::count(host.begin(), host.end(), ':') == 1) return std::nullopt;
  const std::string value = joined({std::string(host), typed.port});
  // The same rule the sync run reads it with.
  if (!parse_server_address(value)) return std::nullopt;
  return value;
}

std::string server_shown(std::string_view kept) {
  const std::optional<server_address> parsed = parse_server_address(kept);
  return parsed ? joined(*parsed) : std::string(kept);
}

}  // namespace mnemara
