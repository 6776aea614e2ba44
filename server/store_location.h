// What --db names: a PostgreSQL database when it is a libpq connection
// string ("postgresql://...", "postgres://..." or "key=value ..."), else an
// SQLite file. What looks like a connection string but is none (another
// scheme, "key=value" in quotes) is refused: used as a file name it would
// create folders and show its password.
#pragma once

#include <memory>
#include <string>

#include "server/account_store.h"

namespace mnemara::server {

bool names_postgres(const std::string& db);

// For the log and messages: the file, or PostgreSQL's host, port and
// database, never a password.
std::string printable_location(const std::string& db);

// Creates the storage or brings its schema up to date (an SQLite file's
// folder too). Raises store_error, also for a mistyped connection string.
void prepare_store(const std::string& db);

std::unique_ptr<account_store> open_store(const std::string& db, const store_options& options = {});

}  // namespace mnemara::server
