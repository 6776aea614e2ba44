// mnemara-syncd account add|remove|list|set-key|history|restore: the
// accounts and their stored versions, changed directly in the database
// (also while the server runs).
#pragma once

#include <string>
#include <vector>

namespace mnemara::server {

// Arguments after "account"; the exit code.
int run_account(const std::vector<std::string>& args);

}  // namespace mnemara::server
