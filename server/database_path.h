// Where the server's database lives unless --db says otherwise:
// $XDG_DATA_HOME/mnemara-syncd/accounts.sqlite, else under
// ~/.local/share.
#pragma once

#include <string>

namespace mnemara::server {

std::string default_database_path();

// Creates the file's directory (owner-only) when it is missing; false with
// a message on stderr when that fails.
bool prepare_database_directory(const std::string& path);

}  // namespace mnemara::server
