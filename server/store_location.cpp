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

// "scheme:...": a URL, of whatever kind.
bool is_url_like(const std::string& db) {
  if (db.empty() || !std::isalpha(static_cast<unsigned char>(db[0]))) return false;
  const std::size_t end =
      db.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+.-");
  return end != std::string::npos && db[end] == ':';
}

// An '=' before any '/': key=value pairs, not a path.
bool holds_keywords(const std::string& db) {
  const std::size_t equals = db.find('=');
  return equals != std::string::npos && equals < db.find('/');
}

// Neither a connection string libpq reads nor a plain file name: taken for
// a file it would create folders of that name and show its password.
bool mistyped_connection_string(const std::string& db) {
  return !names_postgres(db) && (is_url_like(db) || holds_keywords(db));
}

void refuse_mistyped(const std::string& db) {
  if (mistyped_connection_string(db))
    throw store_error(
        "--db looks like a PostgreSQL connection string but is none "
        "(postgresql://... or key=value ... without quotes); a file whose name holds ':' "
        "or '=' is given as ./NAME");
}

}  // namespace

bool names_postgres(const std::string& db) {
  return db.starts_with("postgresql://") || db.starts_with("postgres://") || is_keyword_string(db);
}

std::string printable_location(const std::string& db) {
  if (mistyped_connection_string(db)) return "(a connection string that cannot be read)";
  return names_postgres(db) ? "PostgreSQL at " + postgres_location(db) : db;
}

void prepare_store(const std::string& db) {
  refuse_mistyped(db);
  if (names_postgres(db)) return prepare_postgres_store(db);
  if (!prepare_database_directory(db)) throw store_error("cannot prepare " + db);
  prepare_sqlite_store(db);
}

std::unique_ptr<account_store> open_store(const std::string& db, const store_options& options) {
  refuse_mistyped(db);
  if (names_postgres(db)) return open_postgres_store(db, options);
  return open_sqlite_store(db, options);
}

}  // namespace mnemara::server
