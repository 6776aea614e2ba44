// The sync server as a person types it, a host and a port, against the one
// "host:port" value the settings keep: split for the fields, checked and
// joined again, and written out for a message.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mnemara {

struct server_entry {
  std::string host;
  std::uint16_t port = 0;
  bool operator==(const server_entry&) const = default;
};

// The port a server without one is reached on.
std::uint16_t default_server_port();

// The fields for a kept value: empty means the default server; a value that
// does not parse comes back whole as the host, for the person to correct.
server_entry server_entry_of(std::string_view kept);

// The value to keep for typed fields ("host:port", "[v6-address]:port"),
// the host trimmed; none when the host is empty, holds what no host name or
// address can (spaces, "/", "@", brackets, a single colon) or the port is 0.
std::optional<std::string> kept_server_value(const server_entry& typed);

// The server a sync run goes to, for a message: "host:port"; the kept value
// itself when it does not parse.
std::string server_shown(std::string_view kept);

}  // namespace mnemara
