// mnemara-syncd serve: opens the database and serves devices until SIGTERM
// or SIGINT.
#pragma once

#include <string>
#include <vector>

namespace mnemara::server {

// Arguments after "serve"; the exit code.
int run_serve(const std::vector<std::string>& args);

}  // namespace mnemara::server
