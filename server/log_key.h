// The server's own secret for the log: a refused login's name is shown as a
// hash keyed with it, so that a key typed into the name field cannot be
// checked against the log offline. Kept in a file of its own (owner-only),
// made at the first start, so that the hashes stay comparable across
// restarts.
#pragma once

#include <string>

namespace mnemara::server {

// Beside the database file, or for PostgreSQL beside the default one
// ($XDG_DATA_HOME/mnemara-syncd/log-key).
std::string default_log_key_path(const std::string& db);

// The key in that file, or a new random one written there (0600, the
// folder created owner-only). Raises std::runtime_error when neither works.
std::string load_or_create_log_key(const std::string& path);

}  // namespace mnemara::server
