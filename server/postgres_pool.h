// The PostgreSQL connections a server keeps between the connections of its
// devices: each costs a process on the database's side, whose start and
// prepared statements take more CPU than most syncs.
#pragma once

#include <memory>
#include <string>

#include "server/postgres_connection.h"

namespace mnemara::server {

// An idle connection to that database, or a new one. Raises store_error.
std::unique_ptr<postgres_connection> take_connection(const std::string& conninfo);

// Keeps a connection that is idle and sound for the next store; it holds no
// lock any more. Never raises.
void give_back(const std::string& conninfo, std::unique_ptr<postgres_connection> connection);

}  // namespace mnemara::server
