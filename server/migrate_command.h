// mnemara-syncd migrate: copies every account with all its versions from
// one storage into another (an SQLite file into PostgreSQL, or back).
#pragma once

#include <string>
#include <vector>

namespace mnemara::server {

int run_migrate(const std::vector<std::string>& args);

}  // namespace mnemara::server
