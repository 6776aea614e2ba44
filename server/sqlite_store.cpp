/*
 * Implements the account store on an SQLite file. prepare_sqlite_store creates the file
 * owner-only, switches it to WAL and creates or upgrades the schema. open_sqlite_store then hands
 * out sqlite_store objects, each with a connection opened on first use: read-only at first, and
 * reopened read-write at the first change. Writers in this process queue on one process-wide timed
 * mutex before BEGIN IMMEDIATE. The versioned_store base builds the shared SQL and row values, and
 * statement_row and statement_values adapt statements to its result_row and column_values.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <mutex>

#include "server/account_store.h"
#include "server/schema_version.h"
#include "server/server_log.h"
#include "server/sqlite_statement.h"
#include "server/versioned_store.h"

namespace mnemara::server {
namespace {

// Each child table cascades from versions, and versions from accounts, so deleting an account or a
// version removes its rows, but only where foreign_keys is on for the connection. Rows are keyed
// by (version_id, position), which keeps each version's order.
constexpr const char* schema = R"sql(
CREATE TABLE IF NOT EXISTS schema_version(version INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS accounts(
  id INTEGER PRIMARY KEY,
  name BLOB NOT NULL UNIQUE,
  key BLOB NOT NULL);
CREATE TABLE IF NOT EXISTS versions(
  id INTEGER PRIMARY KEY,
  account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  seq INTEGER NOT NULL,
  origin TEXT NOT NULL,
  stored_at INTEGER NOT NULL,
  time_of_start INTEGER NOT NULL,
  last_modified INTEGER NOT NULL,
  categories_crc INTEGER NOT NULL,
  element_count INTEGER NOT NULL,
  queue_count INTEGER NOT NULL,
  weights BLOB NOT NULL,
  user_cases BLOB NOT NULL,
  stored_bytes INTEGER NOT NULL DEFAULT 0,
  UNIQUE(account_id, seq));
CREATE TABLE IF NOT EXISTS categories(
  version_id INTEGER NOT NULL REFERENCES versions(id) ON DELETE CASCADE,
  position INTEGER NOT NULL,
  name BLOB NOT NULL,
  qbgclr INTEGER NOT NULL, abgclr INTEGER NOT NULL,
  qfntclr INTEGER NOT NULL, afntclr INTEGER NOT NULL,
  parent INTEGER NOT NULL,
  qimg BLOB NOT NULL, aimg BLOB NOT NULL, qfont BLOB NOT NULL, afont BLOB NOT NULL,
  PRIMARY KEY(version_id, position));
CREATE TABLE IF NOT EXISTS elements(
  version_id INTEGER NOT NULL REFERENCES versions(id) ON DELETE CASCADE,
  position INTEGER NOT NULL,
  id INTEGER NOT NULL,
  q BLOB NOT NULL, a BLOB NOT NULL,
  tm_t_rpt INTEGER NOT NULL, stm_t_rpt INTEGER NOT NULL, ctgr INTEGER NOT NULL,
  l_ivl INTEGER NOT NULL, rl_l_ivl INTEGER NOT NULL, ivl INTEGER NOT NULL,
  rp INTEGER NOT NULL, gr INTEGER NOT NULL, sstick INTEGER NOT NULL, hstick INTEGER NOT NULL,
  q_crc INTEGER NOT NULL, a_crc INTEGER NOT NULL, fields_crc INTEGER NOT NULL,
  PRIMARY KEY(version_id, position));
CREATE TABLE IF NOT EXISTS queue_entries(
  version_id INTEGER NOT NULL REFERENCES versions(id) ON DELETE CASCADE,
  position INTEGER NOT NULL,
  ctgr INTEGER NOT NULL,
  q BLOB NOT NULL, a BLOB NOT NULL,
  q_crc INTEGER NOT NULL, a_crc INTEGER NOT NULL,
  PRIMARY KEY(version_id, position));
)sql";

// Schema 1 to 2: the sizes of version_retention.cpp, of the stored rows.
constexpr const char* add_stored_bytes = R"sql(
ALTER TABLE versions ADD COLUMN stored_bytes INTEGER NOT NULL DEFAULT 0;
UPDATE versions SET stored_bytes = 128 + length(weights) + length(user_cases)
  + (SELECT coalesce(sum(64 + length(q) + length(a)), 0) FROM elements WHERE version_id = versions.id)
  + (SELECT coalesce(sum(32 + length(q) + length(a)), 0) FROM queue_entries
     WHERE version_id = versions.id)
  + (SELECT coalesce(sum(64 + length(name) + length(qimg) + length(aimg) + length(qfont)
     + length(afont)), 0) FROM categories WHERE version_id = versions.id);
)sql";

// A file others may read or write becomes owner-only, with a line saying so.
void narrow_to_owner(const std::string& file) {
  struct stat st {};
  // A failed stat, such as for a -wal file not yet present, leaves the file alone, and so does a
  // mode with no group or other bits. Mode 0644 gives 0644 & 077 = 044, so that file is narrowed.
  if (::stat(file.c_str(), &st) != 0 || (st.st_mode & 077) == 0) return;
  if (::chmod(file.c_str(), 0600) != 0)
    throw store_error("cannot make " + file + " owner-only (chmod 600): " + std::strerror(errno));
  server_log(
      "%s was readable by others (mode %04o); narrowed to 0600: it holds every account's key",
      file.c_str(), static_cast<unsigned>(st.st_mode & 07777));
}

// The database holds every account's key: nobody else may read it, from
// the first byte on. SQLite gives its -wal and -shm files the mode the
// database has; a database made elsewhere is narrowed, with its companions.
const std::string& created_owner_only(const std::string& path) {
  // In-memory and empty paths make no file here.
  if (path == ":memory:" || path.empty()) return path;
  // O_EXCL makes creation atomic: a new file is born with mode 0600 (less any umask bits), so
  // there is no moment when others can open it. EEXIST means the file already exists, and it is
  // narrowed instead.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) {
    ::close(fd);
    return path;
  }
  if (errno != EEXIST) throw store_error("cannot create " + path + ": " + std::strerror(errno));
  for (const char* suffix : {"", "-wal", "-shm"}) narrow_to_owner(path + suffix);
  return path;
}

// SQLite lets one writer in at a time and makes the others poll with
// growing sleeps; queueing this process's writers here instead hands the
// lock on at once. Other processes (the account commands) still meet
// SQLite's own wait.
std::timed_mutex& writers() {
  // A function-local static: one mutex for every sqlite_store in the process, built on first use.
  static std::timed_mutex mutex;
  return mutex;
}

// SQLite placeholders here are all plain "?", bound by position, so the parameter number is
// ignored.
std::string parameter(int /*n*/) { return "?"; }

// The statement's current row.
class statement_row final : public result_row {
 public:
  // Holds a reference, so it is valid only while the statement lives and stands on a row.
  explicit statement_row(const statement& query) : query_(query) {}
  std::int64_t integer(int column) const override { return query_.integer(column); }
  std::string bytes(int column) const override { return query_.blob(column); }
  std::size_t size(int column) const override { return query_.blob_size(column); }

 private:
  const statement& query_;
};

// Binds the statement's parameters from the first on.
class statement_values final : public column_values {
 public:
  explicit statement_values(statement& target) : target_(target) {}
  column_values& add(std::int64_t value) override {
    target_.bind(next_++, value);
    return *this;
  }
  column_values& add_bytes(std::string_view bytes) override {
    target_.bind_blob(next_++, bytes);
    return *this;
  }

 private:
  statement& target_;
  // SQLite parameters count from 1, and each add takes the next one.
  int next_ = 1;
};

void each_row_of(statement& query, const std::function<void(const result_row&)>& row) {
  // One view serves every row because it reads whatever row the statement is on, so a handler must
  // not keep it past its call.
  const statement_row current(query);
  while (query.step()) row(current);
}

void set_up_connection(sqlite_connection& connection) {
  // Set on every connection: SQLite leaves foreign keys off by default, and without them the ON
  // DELETE CASCADE clauses do nothing.
  connection.exec("PRAGMA foreign_keys = ON");
  // A sync the device saw succeed must survive a power cut.
  connection.exec("PRAGMA synchronous = FULL");
}

// Databases made before the schema_version table kept it in user_version.
int stored_schema_version(sqlite_connection& connection) {
  // query_text returns the count as text, so "1" means the table exists.
  const bool has_table =
      connection.query_text("SELECT count(*) FROM sqlite_master WHERE name = 'schema_version'") ==
      "1";
  const std::string version = connection.query_text(
      has_table ? "SELECT max(version) FROM schema_version" : "PRAGMA user_version");
  // max over an empty table is NULL, read as an empty string, which counts as version 0; a new
  // file's user_version is also 0.
  return std::stoi(version.empty() ? "0" : version);
}

// Creates the tables of a new database or brings an older one up to date.
void create_schema(sqlite_connection& connection) {
  // Immediate, so two processes that upgrade at once take turns, and the second reads the version
  // the first wrote.
  transaction creating(connection, true);
  const int found = stored_schema_version(connection);
  check_schema_version(found);
  // stored_bytes is added before the CREATE TABLE IF NOT EXISTS statements because they leave an
  // existing versions table unchanged. A new database (found 0) gets the column from the schema
  // itself.
  if (found == 1) connection.exec(add_stored_bytes);
  connection.exec(schema);
  // The table keeps a single row: the old one is deleted before the current version is written.
  connection.exec("DELETE FROM schema_version");
  statement record(connection, "INSERT INTO schema_version VALUES(?)");
  record.bind(1, current_schema_version).run();
  // Older servers read user_version: they still see the schema they know.
  connection.exec(("PRAGMA user_version = " + std::to_string(current_schema_version)).c_str());
  creating.commit();
}

class sqlite_store final : public versioned_store {
 public:
  sqlite_store(const std::string& path, const store_options& options)
      : versioned_store(options), path_(path) {
    // A file store connects lazily. An in-memory database exists only inside its own connection,
    // so it is opened read-write and given its schema at once.
    if (path != ":memory:") return;
    writable();
    create_schema(*connection_);
  }

  bool add_account(std::string_view name, std::string_view key) override {
    sqlite_connection& connection = writable();
    // OR IGNORE turns a duplicate name into zero changed rows, so the method returns false instead
    // of throwing.
    statement insert(connection, "INSERT OR IGNORE INTO accounts(name, key) VALUES(?, ?)");
    insert.bind_blob(1, name).bind_blob(2, key).run();
    return sqlite3_changes(connection.handle()) == 1;
  }

  bool remove_account(std::string_view name) override {
    sqlite_connection& connection = writable();
    statement remove(connection, "DELETE FROM accounts WHERE name = ?");
    remove.bind_blob(1, name).run();
    // Deleting the account cascades to its versions and all their rows.
    return sqlite3_changes(connection.handle()) == 1;
  }

  bool set_key(std::string_view name, std::string_view key) override {
    sqlite_connection& connection = writable();
    statement update(connection, "UPDATE accounts SET key = ? WHERE name = ?");
    update.bind_blob(1, key).bind_blob(2, name).run();
    return sqlite3_changes(connection.handle()) == 1;
  }

  std::vector<std::string> account_names() override {
    statement query(readable(), "SELECT name FROM accounts ORDER BY name");
    std::vector<std::string> names;
    while (query.step()) names.push_back(query.blob(0));
    return names;
  }

  std::optional<account> find_account(std::string_view name) override {
    statement query(readable(), "SELECT id, name, key FROM accounts WHERE name = ?");
    query.bind_blob(1, name);
    // name is UNIQUE, so there is at most one row.
    if (!query.step()) return std::nullopt;
    return account{query.integer(0), query.blob(1), query.blob(2)};
  }

 protected:
  std::unique_ptr<store_transaction> begin_reading() override {
    // A plain BEGIN takes no lock until the first read, and no writer mutex is queued for.
    return std::make_unique<sqlite_transaction>(readable(), false);
  }

  std::unique_ptr<store_transaction> begin_writing(std::int64_t /*account_id*/) override {
    sqlite_connection& connection = writable();
    // The connection is made writable before the mutex is taken. The lock then moves into the
    // transaction and is held until it is destroyed.
    std::unique_lock one_writer = queue_for_writing();
    return std::make_unique<sqlite_transaction>(connection, true, std::move(one_writer));
  }

  void each_version(std::int64_t account_id, const row_handler& row) override {
    statement query(readable(), version_query + "WHERE account_id = ? ORDER BY seq");
    query.bind(1, account_id);
    each_row_of(query, row);
  }

  void find_version(std::int64_t account_id, std::int64_t number, const row_handler& row) override {
    statement query(readable(), version_query + "WHERE account_id = ? AND seq = ?");
    query.bind(1, account_id).bind(2, number);
    each_row_of(query, row);
  }

  std::int64_t highest_number(std::int64_t account_id) override {
    statement query(readable(), "SELECT max(seq) FROM versions WHERE account_id = ?");
    query.bind(1, account_id);
    // max over no rows is NULL, which sqlite3_column_int64 reads as 0, so an account with no
    // versions gives 0.
    return query.step() ? query.integer(0) : 0;
  }

  std::int64_t highest_number_below(std::int64_t account_id, std::int64_t below) override {
    statement query(readable(), "SELECT max(seq) FROM versions WHERE account_id = ? AND seq < ?");
    query.bind(1, account_id).bind(2, below);
    return query.step() ? query.integer(0) : 0;
  }

  void each_row(version_part part, std::int64_t row_id, const row_handler& row) override {
    // The part's query is built with the "?" placeholders that parameter returns.
    statement query(readable(), version_part_query(part, parameter));
    query.bind(1, row_id);
    each_row_of(query, row);
  }

  std::int64_t insert_version(std::int64_t account_id, std::int64_t number,
                              const learning_database& db, std::string_view origin,
                              std::int64_t stored_at) override {
    statement insert(*connection_, std::string("INSERT INTO versions(") + version_value_columns +
                                       ") VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // Binds from parameter 1 on, in the order add_version_values adds the values.
    statement_values values(insert);
    add_version_values(values, account_id, number, db, origin, stored_at);
    insert.run();
    // The new versions row's id, which becomes the version_id of its categories, elements and
    // queue entries.
    return sqlite3_last_insert_rowid(connection_->handle());
  }

  // One statement per row: SQLite runs them in-process, where a row costs
  // little.
  void insert_rows(version_table table, std::int64_t row_id, std::size_t count,
                   const std::function<void(std::size_t, column_values&)>& add_row) override {
    // The first placeholder plus one per table column: a table_column_count of 3 gives VALUES(?,
    // ?, ?, ?), where row_id and position take the first two and add_row fills the rest.
    std::string sql = std::string("INSERT INTO ") + table_name(table) + " VALUES(?";
    for (int i = 0; i < table_column_count(table); ++i) sql += ", ?";
    statement insert(*connection_, sql + ")");
    for (std::size_t i = 0; i < count; ++i) {
      // A fresh statement_values for each row restarts binding at parameter 1.
      statement_values values(insert);
      values.add(row_id).add(static_cast<std::int64_t>(i));
      add_row(i, values);
      insert.run();
      // Rewinds the statement and clears its bindings so that the next row binds from scratch.
      insert.reset();
    }
  }

  std::int64_t copy_version_head(const version_row& source, std::int64_t number,
                                 std::string_view origin, std::int64_t stored_at) override {
    statement head(*connection_, copied_head_query(parameter));
    // The four values are bound in the order in which copied_head_query places its parameters.
    head.bind(1, number).bind_blob(2, origin).bind(3, stored_at).bind(4, source.row_id).run();
    return sqlite3_last_insert_rowid(connection_->handle());
  }

  void copy_rows(version_table table, std::int64_t from_row_id, std::int64_t to_row_id) override {
    statement rows(*connection_, copied_rows_query(table, parameter));
    rows.bind(1, to_row_id).bind(2, from_row_id).run();
  }

  std::vector<std::pair<std::int64_t, std::int64_t>> version_sizes(std::int64_t account_id,
                                                                   std::int64_t current) override {
    std::vector<std::pair<std::int64_t, std::int64_t>> sizes;
    // Newest first, from current down; versions numbered above current are left out.
    statement query(*connection_,
                    "SELECT seq, stored_bytes FROM versions WHERE account_id = ? AND seq <= ? "
                    "ORDER BY seq DESC");
    query.bind(1, account_id).bind(2, current);
    while (query.step()) sizes.emplace_back(query.integer(0), query.integer(1));
    return sizes;
  }

  void drop_versions_below(std::int64_t account_id, std::int64_t number) override {
    // The cascades remove the dropped versions' categories, elements and queue entries too.
    statement remove(*connection_, "DELETE FROM versions WHERE account_id = ? AND seq < ?");
    remove.bind(1, account_id).bind(2, number).run();
  }

 private:
  // Read-only until the first change: a connection that only logs in or
  // downloads writes nothing and never waits for a writer.
  sqlite_connection& readable() {
    // Once writable has opened a read-write connection, readable keeps using that one.
    if (!connection_) {
      connection_ = std::make_unique<sqlite_connection>(path_, sqlite_connection::read_only,
                                                        options().database_wait);
      set_up_connection(*connection_);
    }
    return *connection_;
  }

  // A writer that held the lock for longer than a store waits fails this
  // one, as a database that does not answer does.
  std::unique_lock<std::timed_mutex> queue_for_writing() {
    // Waits at most the store's database_wait for the mutex; if it times out, the call throws
    // instead of waiting on.
    std::unique_lock one_writer(writers(), options().database_wait);
    if (!one_writer.owns_lock())
      throw store_error("the database did not answer in time (another writer held it)");
    return one_writer;
  }

  sqlite_connection& writable() {
    // Replacing a read-only connection destroys it together with its cached statements, so no
    // statement or transaction on it may still be alive when this runs.
    if (!connection_ || !writing_) {
      connection_ = std::make_unique<sqlite_connection>(path_, sqlite_connection::read_write,
                                                        options().database_wait);
      set_up_connection(*connection_);
      writing_ = true;
    }
    return *connection_;
  }

  class sqlite_transaction final : public store_transaction {
   public:
    sqlite_transaction(sqlite_connection& connection, bool immediate,
                       std::unique_lock<std::timed_mutex> one_writer = {})
        : one_writer_(std::move(one_writer)), transaction_(connection, immediate) {}
    void commit() override { transaction_.commit(); }

   private:
    // Declared before transaction_, so it is destroyed after it: any rollback finishes before the
    // next writer in this process gets the mutex.
    std::unique_lock<std::timed_mutex> one_writer_;
    transaction transaction_;
  };

  // The trailing space lets each caller append its WHERE clause directly.
  inline static const std::string version_query =
      std::string("SELECT ") + version_row_columns + " FROM versions ";

  std::string path_;
  std::unique_ptr<sqlite_connection> connection_;
  bool writing_ = false;
};

}  // namespace

void prepare_sqlite_store(const std::string& path) {
  // created_owner_only runs first, so SQLite opens a file that already has its owner-only mode.
  sqlite_connection connection(created_owner_only(path), sqlite_connection::read_write);
  // journal_mode returns the mode actually in force, so anything but "wal" means the switch
  // failed. WAL is stored in the file itself, so later connections need not set it.
  if (path != ":memory:" && connection.query_text("PRAGMA journal_mode = WAL") != "wal")
    throw store_error("cannot switch " + path + " to WAL mode");
  create_schema(connection);
}

std::unique_ptr<account_store> open_sqlite_store(const std::string& path,
                                                 const store_options& options) {
  // No connection is opened here, except for ":memory:"; a file store connects at its first call.
  return std::make_unique<sqlite_store>(path, options);
}

}  // namespace mnemara::server
