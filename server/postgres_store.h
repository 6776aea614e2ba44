// The account store on PostgreSQL, for several servers on one database.
// The same tables as on SQLite; an account's syncs hold an advisory lock
// on their connection, so that servers never interleave one account.
#pragma once

#include <memory>
#include <string>

#include "server/account_store.h"

namespace mnemara::server {

// Creates the tables or brings them up to date, once, however many servers
// start at the same moment. Raises store_error.
void prepare_postgres_store(const std::string& conninfo);

// Connects at the first call. Raises store_error.
std::unique_ptr<account_store> open_postgres_store(const std::string& conninfo,
                                                   const store_options& options = {});

}  // namespace mnemara::server
