#include "server/store_location.h"

#include <cctype>

#include "server/database_path.h"
#include "server/postgres_connection.h"
#include "server/postgres_store.h"

namespace mnemara::server {
namespace {

// "host=... dbname=...": a first word of letters and underscores, then '='.
bool is_keyword_string(const std::string& db) {
  std::size_t i = db.find_first_not_of(" \t");
  const std::size_t start = i;
  while (i < db.size() && (std::isalpha(static_cast<unsigned char>(db[i])) || db[i] == '_')) ++i;
  while (i < db.size() && (db[i] == ' ' || db[i] == '\t')) ++i;
  return i != start && i < db.size() && db[i] == '=';
}

}  // namespace

bool names_postgres(const std::string& db) {
  return db.starts_with("postgresql://") || db.starts_with("postgres://") || is_keyword_string(db);
}

std::string printable_location(const std::string& db) {
  return names_postgres(db) ? "PostgreSQL at " + postgres_location(db) : db;
}

void prepare_store(const std::string& db) {
  if (names_postgres(db)) return prepare_postgres_store(db);
  if (!prepare_database_directory(db)) throw store_error("cannot prepare " + db);
  prepare_sqlite_store(db);
}

std::unique_ptr<account_store> open_store(const std::string& db, const store_options& options) {
  if (names_postgres(db)) return open_postgres_store(db, options);
  return open_sqlite_store(db, options);
}

}  // namespace mnemara::server
