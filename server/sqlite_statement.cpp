/*
 * Wraps SQLite handles so that failures become store_error exceptions and prepared statements are
 * reused. sqlite_connection opens the file and owns a cache of prepared statements keyed by their
 * SQL text. A statement borrows the cached one while no other statement holds it; otherwise it
 * prepares a private copy and finalizes it later. A borrowed statement is reset and unbound in its
 * destructor before it is marked free. transaction runs BEGIN, COMMIT and ROLLBACK through the
 * same cache, and rolls back in its destructor unless commit succeeded.
 */
#include "server/sqlite_statement.h"

#include "server/account_store.h"

namespace mnemara::server {
namespace {

// Said as a stalled database server says it: the operator's remedy is the same.
constexpr const char* locked_too_long =
    "the database did not answer in time (locked by another process)";

bool locked(sqlite3* db) {
  // Extended result codes are switched on, so the low byte gives the primary code:
  // SQLITE_BUSY_SNAPSHOT, for example, masks down to SQLITE_BUSY.
  const int code = sqlite3_errcode(db) & 0xff;
  return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

[[noreturn]] void fail(sqlite3* db, const std::string& what) {
  if (db && locked(db)) throw store_error(locked_too_long);
  throw store_error(what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

}  // namespace

sqlite_connection::sqlite_connection(const std::string& path, access mode,
                                     std::chrono::milliseconds busy_wait) {
  // A connection belongs to one thread at a time: no mutex around each call.
  const int flags =
      (mode == read_only ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) |
      SQLITE_OPEN_NOMUTEX;
  // Even on failure SQLite may return a handle that holds the message. It is read and closed here,
  // because a throwing constructor never runs the destructor.
  if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw store_error("cannot open " + path + ": " + message);
  }
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, static_cast<int>(busy_wait.count()));
}

sqlite_connection::~sqlite_connection() {
  for (auto& [sql, cached] : cache_) sqlite3_finalize(cached.stmt);
  sqlite3_close(db_);
}

void sqlite_connection::exec(const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    const std::string text = locked(db_) ? locked_too_long
                             : message   ? message
                                         : sqlite3_errmsg(db_);
    sqlite3_free(message);
    throw store_error(text);
  }
}

std::string sqlite_connection::query_text(const char* sql) {
  statement query(*this, sql);
  return query.step() ? query.blob(0) : std::string();
}

statement::statement(sqlite_connection& connection, std::string_view sql)
    : db_(connection.handle()) {
  // try_emplace adds an empty entry for new SQL. An existing free entry is borrowed at once. An
  // entry already in use leaves in_use_ null, so this statement prepares and owns a private copy.
  auto [entry, added] = connection.cache_.try_emplace(std::string(sql));
  sqlite_connection::cached_statement& cached = entry->second;
  if (!added && !cached.in_use) {
    stmt_ = cached.stmt;
    in_use_ = &cached.in_use;
    cached.in_use = true;
    return;
  }
  if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) !=
      SQLITE_OK) {
    // A new entry whose prepare failed is removed, so the cache never keeps a null statement.
    if (added) connection.cache_.erase(entry);
    fail(db_, "cannot prepare a statement");
  }
  if (added) {
    cached.stmt = stmt_;
    cached.in_use = true;
    in_use_ = &cached.in_use;
  }
}

statement::~statement() {
  // A private copy (in_use_ null) is finalized here; a cached one lives until the connection
  // closes.
  if (!in_use_) {
    sqlite3_finalize(stmt_);
    return;
  }
  // Reset so that it holds no lock and no bound bytes until taken again.
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
  *in_use_ = false;
}

statement& statement::bind(int index, std::int64_t value) {
  if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) fail(db_, "cannot bind");
  return *this;
}

statement& statement::bind_blob(int index, std::string_view bytes) {
  // An empty blob, not NULL: the columns are NOT NULL.
  if (sqlite3_bind_blob64(stmt_, index, bytes.empty() ? "" : bytes.data(), bytes.size(),
                          SQLITE_TRANSIENT) != SQLITE_OK)
    fail(db_, "cannot bind");
  return *this;
}

bool statement::step() {
  const int result = sqlite3_step(stmt_);
  if (result == SQLITE_ROW) return true;
  if (result == SQLITE_DONE) return false;
  fail(db_, "statement failed");
}

void statement::run() {
  while (step()) {
  }
}

void statement::reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

std::int64_t statement::integer(int column) const { return sqlite3_column_int64(stmt_, column); }

std::size_t statement::blob_size(int column) const {
  const int size = sqlite3_column_bytes(stmt_, column);
  return size > 0 ? static_cast<std::size_t>(size) : 0;
}

std::string statement::blob(int column) const {
  const void* bytes = sqlite3_column_blob(stmt_, column);
  const int size = sqlite3_column_bytes(stmt_, column);
  // A NULL column and an empty blob both give an empty string.
  if (!bytes || size <= 0) return {};
  return {static_cast<const char*>(bytes), static_cast<std::size_t>(size)};
}

transaction::transaction(sqlite_connection& connection, bool immediate) : connection_(connection) {
  // Through statement: prepared once per connection, not at every call.
  statement(connection_, immediate ? "BEGIN IMMEDIATE" : "BEGIN").run();
}

transaction::~transaction() {
  if (!open_) return;
  try {
    // A destructor must not throw, so a failed ROLLBACK is swallowed.
    statement(connection_, "ROLLBACK").run();
  } catch (const store_error&) {
    // Already rolled back by SQLite after the failure that brought us here.
  }
}

void transaction::commit() {
  statement(connection_, "COMMIT").run();
  // open_ is cleared only after COMMIT succeeds; if COMMIT throws, the destructor still rolls
  // back.
  open_ = false;
}

}  // namespace mnemara::server
