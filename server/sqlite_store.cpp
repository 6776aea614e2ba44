#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "server/account_store.h"
#include "server/fingerprints.h"
#include "server/schema_version.h"
#include "server/server_log.h"
#include "server/sqlite_statement.h"
#include "server/version_retention.h"

namespace mnemara::server {
namespace {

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
  if (path == ":memory:" || path.empty()) return path;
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
  static std::timed_mutex mutex;
  return mutex;
}

struct version_row {
  std::int64_t row_id = 0;
  version_info info;
  std::uint32_t categories_crc = 0;
};

void set_up_connection(sqlite_connection& connection) {
  connection.exec("PRAGMA foreign_keys = ON");
  // A sync the device saw succeed must survive a power cut.
  connection.exec("PRAGMA synchronous = FULL");
}

// Databases made before the schema_version table kept it in user_version.
int stored_schema_version(sqlite_connection& connection) {
  const bool has_table =
      connection.query_text("SELECT count(*) FROM sqlite_master WHERE name = 'schema_version'") ==
      "1";
  const std::string version = connection.query_text(
      has_table ? "SELECT max(version) FROM schema_version" : "PRAGMA user_version");
  return std::stoi(version.empty() ? "0" : version);
}

// Creates the tables of a new database or brings an older one up to date.
void create_schema(sqlite_connection& connection) {
  transaction creating(connection, true);
  const int found = stored_schema_version(connection);
  check_schema_version(found);
  if (found == 1) connection.exec(add_stored_bytes);
  connection.exec(schema);
  connection.exec("DELETE FROM schema_version");
  statement record(connection, "INSERT INTO schema_version VALUES(?)");
  record.bind(1, current_schema_version).run();
  // Older servers read user_version: they still see the schema they know.
  connection.exec(("PRAGMA user_version = " + std::to_string(current_schema_version)).c_str());
  creating.commit();
}

class sqlite_store final : public account_store {
 public:
  sqlite_store(const std::string& path, const store_options& options)
      : path_(path), options_(options) {
    if (path != ":memory:") return;
    writable();
    create_schema(*connection_);
  }

  bool add_account(std::string_view name, std::string_view key) override {
    sqlite_connection& connection = writable();
    statement insert(connection, "INSERT OR IGNORE INTO accounts(name, key) VALUES(?, ?)");
    insert.bind_blob(1, name).bind_blob(2, key).run();
    return sqlite3_changes(connection.handle()) == 1;
  }

  bool remove_account(std::string_view name) override {
    sqlite_connection& connection = writable();
    statement remove(connection, "DELETE FROM accounts WHERE name = ?");
    remove.bind_blob(1, name).run();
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
    if (!query.step()) return std::nullopt;
    return account{query.integer(0), query.blob(1), query.blob(2)};
  }

  std::vector<version_info> versions(std::int64_t account_id) override {
    std::vector<version_info> infos;
    for (version_row& row : version_rows(account_id)) infos.push_back(std::move(row.info));
    return infos;
  }

  std::optional<version_summary> load_summary(std::int64_t account_id, std::int64_t number,
                                              memory_budget& budget) override {
    transaction reading(readable(), false);
    const std::optional<version_row> row = find_version(account_id, number);
    if (!row) return std::nullopt;
    version_summary v;
    v.time_of_start = row->info.time_of_start;
    v.stored_at = row->info.stored_at;
    v.summary = read_summary(*row, budget);
    reading.commit();
    return v;
  }

  std::optional<learning_database> load_version(std::int64_t account_id, std::int64_t number,
                                                memory_budget& budget) override {
    transaction reading(readable(), false);
    const std::optional<version_row> row = find_version(account_id, number);
    if (!row) return std::nullopt;
    learning_database db = load_database(*row, budget);
    reading.commit();
    return db;
  }

  std::optional<std::int64_t> store_version(std::int64_t account_id, const learning_database& db,
                                            std::string_view origin, std::int64_t replaces,
                                            std::int64_t stored_at) override {
    sqlite_connection& connection = writable();
    const std::unique_lock one_writer = queue_for_writing();
    transaction writing(connection, true);
    const std::int64_t current = current_number(account_id);
    if (current != replaces) return std::nullopt;
    const std::int64_t number = current + 1;
    const std::int64_t row_id = insert_version(account_id, number, db, origin, stored_at);
    insert_categories(row_id, db.categories);
    insert_elements(row_id, db.elements);
    insert_queue(row_id, db.queue);
    drop_old_versions(account_id, number);
    writing.commit();
    return number;
  }

  std::optional<std::int64_t> restore_version(std::int64_t account_id,
                                              std::optional<std::int64_t> number,
                                              std::int64_t stored_at) override {
    sqlite_connection& connection = writable();
    const std::unique_lock one_writer = queue_for_writing();
    transaction writing(connection, true);
    const std::int64_t current = current_number(account_id);
    const std::int64_t wanted = number ? *number : previous_number(account_id, current);
    const std::optional<version_row> source = find_version(account_id, wanted);
    if (!source) return std::nullopt;
    const std::int64_t restored = current + 1;
    copy_version(*source, restored, stored_at);
    drop_old_versions(account_id, restored);
    writing.commit();
    return restored;
  }

 private:
  // Read-only until the first change: a connection that only logs in or
  // downloads writes nothing and never waits for a writer.
  sqlite_connection& readable() {
    if (!connection_) {
      connection_ = std::make_unique<sqlite_connection>(path_, sqlite_connection::read_only,
                                                        options_.database_wait);
      set_up_connection(*connection_);
    }
    return *connection_;
  }

  // A writer that held the lock for longer than a store waits fails this
  // one, as a database that does not answer does.
  std::unique_lock<std::timed_mutex> queue_for_writing() {
    std::unique_lock one_writer(writers(), options_.database_wait);
    if (!one_writer.owns_lock())
      throw store_error("the database did not answer in time (another writer held it)");
    return one_writer;
  }

  sqlite_connection& writable() {
    if (!connection_ || !writing_) {
      connection_ = std::make_unique<sqlite_connection>(path_, sqlite_connection::read_write,
                                                        options_.database_wait);
      set_up_connection(*connection_);
      writing_ = true;
    }
    return *connection_;
  }

  static constexpr const char* version_columns =
      "SELECT id, seq, origin, stored_at, time_of_start, last_modified, element_count, "
      "queue_count, categories_crc, stored_bytes FROM versions ";

  static version_row read_version_row(const statement& query) {
    version_row row;
    row.row_id = query.integer(0);
    row.info.number = query.integer(1);
    row.info.origin = query.blob(2);
    row.info.stored_at = query.integer(3);
    row.info.time_of_start = static_cast<std::uint32_t>(query.integer(4));
    row.info.last_modified = static_cast<std::uint32_t>(query.integer(5));
    row.info.elements = static_cast<std::uint32_t>(query.integer(6));
    row.info.queue_entries = static_cast<std::uint32_t>(query.integer(7));
    row.categories_crc = static_cast<std::uint32_t>(query.integer(8));
    row.info.stored_bytes = query.integer(9);
    return row;
  }

  std::vector<version_row> version_rows(std::int64_t account_id) {
    statement query(readable(), std::string(version_columns) + "WHERE account_id = ? ORDER BY seq");
    query.bind(1, account_id);
    std::vector<version_row> rows;
    while (query.step()) rows.push_back(read_version_row(query));
    return rows;
  }

  std::optional<version_row> find_version(std::int64_t account_id, std::int64_t number) {
    statement query(readable(), std::string(version_columns) + "WHERE account_id = ? AND seq = ?");
    query.bind(1, account_id).bind(2, number);
    if (!query.step()) return std::nullopt;
    return read_version_row(query);
  }

  std::int64_t current_number(std::int64_t account_id) {
    statement query(readable(), "SELECT max(seq) FROM versions WHERE account_id = ?");
    query.bind(1, account_id);
    return query.step() ? query.integer(0) : 0;
  }

  std::int64_t previous_number(std::int64_t account_id, std::int64_t current) {
    statement query(readable(), "SELECT max(seq) FROM versions WHERE account_id = ? AND seq < ?");
    query.bind(1, account_id).bind(2, current);
    return query.step() ? query.integer(0) : 0;
  }

  database_summary read_summary(const version_row& row, memory_budget& budget) {
    database_summary summary;
    summary.categories_crc = row.categories_crc;
    charged_reserve(summary.elements, row.info.elements, budget);
    statement elements(readable(),
                       "SELECT id, rp, q_crc, a_crc, fields_crc FROM elements "
                       "WHERE version_id = ? ORDER BY id");
    elements.bind(1, row.row_id);
    while (elements.step()) {
      charged_push_back(summary.elements,
                        element_print{static_cast<std::uint32_t>(elements.integer(0)),
                                      static_cast<std::uint16_t>(elements.integer(1)),
                                      static_cast<std::uint32_t>(elements.integer(2)),
                                      static_cast<std::uint32_t>(elements.integer(3)),
                                      static_cast<std::uint32_t>(elements.integer(4))},
                        budget);
    }
    charged_reserve(summary.queue, row.info.queue_entries, budget);
    statement queue(readable(),
                    "SELECT q_crc, a_crc, ctgr FROM queue_entries WHERE version_id = ?");
    queue.bind(1, row.row_id);
    while (queue.step()) {
      charged_push_back(summary.queue,
                        queue_key{static_cast<std::uint32_t>(queue.integer(0)),
                                  static_cast<std::uint32_t>(queue.integer(1)),
                                  static_cast<std::uint16_t>(queue.integer(2))},
                        budget);
    }
    sort_summary(summary);
    return summary;
  }

  learning_database load_database(const version_row& row, memory_budget& budget) {
    learning_database db;
    statement head(readable(), "SELECT weights, user_cases FROM versions WHERE id = ?");
    head.bind(1, row.row_id);
    if (!head.step()) throw store_error("version vanished while it was read");
    const std::string weights = head.blob(0);
    if (weights.size() != db.weights.size()) throw store_error("stored weights are damaged");
    std::copy(weights.begin(), weights.end(), db.weights.begin());
    budget.charge(text_cost(head.blob_size(1)));
    db.user_cases = head.blob(1);
    db.time_of_start = row.info.time_of_start;
    db.last_modified = row.info.last_modified;
    load_categories(row.row_id, db.categories, budget);
    charged_reserve(db.elements, row.info.elements, budget);
    load_elements(row.row_id, db.elements, budget);
    charged_reserve(db.queue, row.info.queue_entries, budget);
    load_queue(row.row_id, db.queue, budget);
    return db;
  }

  // A blob column as a text, its heap block charged first.
  static std::string charged_blob(const statement& query, int column, memory_budget& budget) {
    budget.charge(text_cost(query.blob_size(column)));
    return query.blob(column);
  }

  void load_categories(std::int64_t row_id, std::vector<stored_category>& out,
                       memory_budget& budget) {
    statement query(readable(),
                    "SELECT name, qbgclr, abgclr, qfntclr, afntclr, parent, qimg, aimg, qfont, "
                    "afont FROM categories WHERE version_id = ? ORDER BY position");
    query.bind(1, row_id);
    while (query.step()) {
      stored_category c;
      c.name = charged_blob(query, 0, budget);
      c.qbgclr = static_cast<std::uint32_t>(query.integer(1));
      c.abgclr = static_cast<std::uint32_t>(query.integer(2));
      c.qfntclr = static_cast<std::uint32_t>(query.integer(3));
      c.afntclr = static_cast<std::uint32_t>(query.integer(4));
      c.parent = static_cast<std::uint16_t>(query.integer(5));
      c.qimg = charged_blob(query, 6, budget);
      c.aimg = charged_blob(query, 7, budget);
      c.qfont = charged_blob(query, 8, budget);
      c.afont = charged_blob(query, 9, budget);
      charged_push_back(out, std::move(c), budget);
    }
  }

  void load_elements(std::int64_t row_id, std::vector<stored_element>& out, memory_budget& budget) {
    statement query(readable(),
                    "SELECT id, q, a, tm_t_rpt, stm_t_rpt, ctgr, l_ivl, rl_l_ivl, ivl, rp, gr, "
                    "sstick, hstick FROM elements WHERE version_id = ? ORDER BY position");
    query.bind(1, row_id);
    while (query.step()) {
      stored_element e;
      e.id = static_cast<std::uint32_t>(query.integer(0));
      e.q = charged_blob(query, 1, budget);
      e.a = charged_blob(query, 2, budget);
      std::uint16_t* const fields[] = {&e.fields.tm_t_rpt, &e.fields.stm_t_rpt, &e.fields.ctgr,
                                       &e.fields.l_ivl,    &e.fields.rl_l_ivl,  &e.fields.ivl,
                                       &e.fields.rp,       &e.fields.gr};
      for (int i = 0; i < 8; ++i) *fields[i] = static_cast<std::uint16_t>(query.integer(3 + i));
      e.fields.sstick = static_cast<std::uint32_t>(query.integer(11));
      e.fields.hstick = static_cast<std::uint32_t>(query.integer(12));
      charged_push_back(out, std::move(e), budget);
    }
  }

  void load_queue(std::int64_t row_id, std::vector<stored_queue_entry>& out,
                  memory_budget& budget) {
    statement query(readable(),
                    "SELECT ctgr, q, a FROM queue_entries WHERE version_id = ? ORDER BY position");
    query.bind(1, row_id);
    while (query.step()) {
      stored_queue_entry entry{static_cast<std::uint16_t>(query.integer(0)),
                               charged_blob(query, 1, budget), charged_blob(query, 2, budget)};
      charged_push_back(out, std::move(entry), budget);
    }
  }

  std::int64_t insert_version(std::int64_t account_id, std::int64_t number,
                              const learning_database& db, std::string_view origin,
                              std::int64_t stored_at) {
    statement insert(*connection_,
                     "INSERT INTO versions(account_id, seq, origin, stored_at, time_of_start, "
                     "last_modified, categories_crc, element_count, queue_count, weights, "
                     "user_cases, stored_bytes) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    insert.bind(1, account_id).bind(2, number).bind_blob(3, origin).bind(4, stored_at);
    insert.bind(5, db.time_of_start).bind(6, db.last_modified);
    insert.bind(7, categories_crc(db.categories));
    insert.bind(8, static_cast<std::int64_t>(db.elements.size()));
    insert.bind(9, static_cast<std::int64_t>(db.queue.size()));
    insert.bind_blob(
        10, std::string_view(reinterpret_cast<const char*>(db.weights.data()), db.weights.size()));
    insert.bind_blob(11, db.user_cases).bind(12, stored_bytes_of(db)).run();
    return sqlite3_last_insert_rowid(connection_->handle());
  }

  void insert_categories(std::int64_t row_id, const std::vector<stored_category>& categories) {
    statement insert(*connection_,
                     "INSERT INTO categories VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (std::size_t i = 0; i < categories.size(); ++i) {
      const stored_category& c = categories[i];
      insert.bind(1, row_id).bind(2, static_cast<std::int64_t>(i)).bind_blob(3, c.name);
      insert.bind(4, c.qbgclr).bind(5, c.abgclr).bind(6, c.qfntclr).bind(7, c.afntclr);
      insert.bind(8, c.parent).bind_blob(9, c.qimg).bind_blob(10, c.aimg);
      insert.bind_blob(11, c.qfont).bind_blob(12, c.afont).run();
      insert.reset();
    }
  }

  void insert_elements(std::int64_t row_id, const std::vector<stored_element>& elements) {
    statement insert(*connection_,
                     "INSERT INTO elements VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                     "?, ?, ?)");
    for (std::size_t i = 0; i < elements.size(); ++i) {
      const stored_element& e = elements[i];
      const element_fields& f = e.fields;
      insert.bind(1, row_id).bind(2, static_cast<std::int64_t>(i)).bind(3, e.id);
      insert.bind_blob(4, e.q).bind_blob(5, e.a);
      int column = 6;
      for (std::uint16_t v :
           {f.tm_t_rpt, f.stm_t_rpt, f.ctgr, f.l_ivl, f.rl_l_ivl, f.ivl, f.rp, f.gr})
        insert.bind(column++, v);
      insert.bind(14, f.sstick).bind(15, f.hstick);
      insert.bind(16, text_crc(e.q)).bind(17, text_crc(e.a)).bind(18, fields_crc(f)).run();
      insert.reset();
    }
  }

  void insert_queue(std::int64_t row_id, const std::vector<stored_queue_entry>& queue) {
    statement insert(*connection_, "INSERT INTO queue_entries VALUES(?, ?, ?, ?, ?, ?, ?)");
    for (std::size_t i = 0; i < queue.size(); ++i) {
      const stored_queue_entry& entry = queue[i];
      insert.bind(1, row_id).bind(2, static_cast<std::int64_t>(i)).bind(3, entry.ctgr);
      insert.bind_blob(4, entry.q).bind_blob(5, entry.a);
      insert.bind(6, text_crc(entry.q)).bind(7, text_crc(entry.a)).run();
      insert.reset();
    }
  }

  void copy_version(const version_row& source, std::int64_t number, std::int64_t stored_at) {
    statement head(*connection_,
                   "INSERT INTO versions(account_id, seq, origin, stored_at, time_of_start, "
                   "last_modified, categories_crc, element_count, queue_count, weights, "
                   "user_cases, stored_bytes) SELECT account_id, ?, ?, ?, time_of_start, "
                   "last_modified, categories_crc, element_count, queue_count, weights, "
                   "user_cases, stored_bytes "
                   "FROM versions WHERE id = ?");
    head.bind(1, number).bind_blob(2, "restore of " + std::to_string(source.info.number));
    head.bind(3, stored_at).bind(4, source.row_id).run();
    const std::int64_t row_id = sqlite3_last_insert_rowid(connection_->handle());
    for (const char* table : {"categories", "elements", "queue_entries"}) {
      statement rows(*connection_, std::string("INSERT INTO ") + table + " SELECT ?, " +
                                       copied_columns(table) + " FROM " + table +
                                       " WHERE version_id = ?");
      rows.bind(1, row_id).bind(2, source.row_id).run();
    }
  }

  static std::string copied_columns(std::string_view table) {
    if (table == "categories")
      return "position, name, qbgclr, abgclr, qfntclr, afntclr, parent, qimg, aimg, qfont, afont";
    if (table == "elements")
      return "position, id, q, a, tm_t_rpt, stm_t_rpt, ctgr, l_ivl, rl_l_ivl, ivl, rp, gr, "
             "sstick, hstick, q_crc, a_crc, fields_crc";
    return "position, ctgr, q, a, q_crc, a_crc";
  }

  void drop_old_versions(std::int64_t account_id, std::int64_t current) {
    std::vector<std::pair<std::int64_t, std::int64_t>> sizes;
    statement query(*connection_,
                    "SELECT seq, stored_bytes FROM versions WHERE account_id = ? AND seq <= ? "
                    "ORDER BY seq DESC");
    query.bind(1, account_id).bind(2, current);
    while (query.step()) sizes.emplace_back(query.integer(0), query.integer(1));
    statement remove(*connection_, "DELETE FROM versions WHERE account_id = ? AND seq < ?");
    remove.bind(1, account_id).bind(2, oldest_kept_version(current, sizes, options_)).run();
  }

  std::string path_;
  store_options options_;
  std::unique_ptr<sqlite_connection> connection_;
  bool writing_ = false;
};

}  // namespace

void prepare_sqlite_store(const std::string& path) {
  sqlite_connection connection(created_owner_only(path), sqlite_connection::read_write);
  if (path != ":memory:" && connection.query_text("PRAGMA journal_mode = WAL") != "wal")
    throw store_error("cannot switch " + path + " to WAL mode");
  create_schema(connection);
}

std::unique_ptr<account_store> open_sqlite_store(const std::string& path,
                                                 const store_options& options) {
  return std::make_unique<sqlite_store>(path, options);
}

}  // namespace mnemara::server
