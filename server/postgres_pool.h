// The PostgreSQL connections a server holds: each costs a process on the
// database's side, whose start and prepared statements take more CPU than
// most syncs. Idle ones are kept for the next stores; the whole is bounded,
// so that a database that stops answering cannot gather a server's threads
// and the cluster's connections.
#pragma once

#include <memory>
#include <string>

#include "server/account_store.h"
#include "server/postgres_connection.h"

namespace mnemara::server {

// An idle connection to that database, or a new one, once fewer than
// options.database_connections are out; waits options.database_wait for
// one. Raises store_error when none comes free in time or no connection
// can be made.
std::unique_ptr<postgres_connection> take_connection(const std::string& conninfo,
                                                     const store_options& options);

// Hands back a connection take_connection gave (none: nothing to do); one
// that is idle and sound is kept for the next store, without the locks it
// held. Never raises.
void give_back(const std::string& conninfo, std::unique_ptr<postgres_connection> connection);

}  // namespace mnemara::server
