// The server's diagnostics: one line per event on standard error (the
// journal under systemd), whole lines even when connections log at once.
// Callers pass account names and peer addresses through printable(); keys
// and digests are never logged.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace mnemara::server {

void server_log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Where the lines go instead of standard error (tests); empty: back to it.
void set_server_log_sink(std::function<void(std::string_view)> sink);

// Bytes from a peer made safe for one log line: control bytes and
// backslashes escaped, at most 100 bytes kept.
std::string printable(std::string_view bytes);

}  // namespace mnemara::server
