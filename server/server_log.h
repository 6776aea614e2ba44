// The server's diagnostics: one line per event on standard error (the
// journal under systemd), whole lines even when connections log at once.
// Callers pass account names and peer addresses through printable(), and
// names that did not log in through name_summary(); keys and digests are
// never logged.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace mnemara::server {

void server_log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Where the lines go instead of standard error (tests); empty: back to it.
void set_server_log_sink(std::function<void(std::string_view)> sink);

// Bytes from a peer made safe for one log line: control characters (C0 and
// C1), bidi and line-separator characters, bytes that are not UTF-8 and
// backslashes escaped as \xNN; at most 100 bytes kept.
std::string printable(std::string_view bytes);

// An account name that did not log in, as the log may show it: its length
// and a short hash keyed with the server's log key, never the name (a key
// typed into the name field must not reach the log, nor be checkable
// against it offline).
std::string name_summary(std::string_view name);

// The key name_summary() hashes with (see log_key.h); set once at start.
void set_log_key(std::string key);

}  // namespace mnemara::server
