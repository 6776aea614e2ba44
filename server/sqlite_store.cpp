#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "server/account_store.h"
#include "server/fingerprints.h"
#include "server/sqlite_statement.h"

namespace mnemara::server {
namespace {

constexpr int schema_version = 1;

constexpr const char* schema = R"sql(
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

// The database holds every account's key: nobody else may read it, from
// the first byte on. SQLite gives its -wal and -shm files the same mode.
const std::string& created_owner_only(const std::string& path) {
  if (path == ":memory:" || path.empty()) return path;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) {
    ::close(fd);
    return path;
  }
  if (errno != EEXIST) throw store_error("cannot create " + path + ": " + std::strerror(errno));
  return path;
}

// SQLite lets one writer in at a time and makes the others poll with
// growing sleeps; queueing this process's writers here instead hands the
// lock on at once. Other processes (the account commands) still meet
// SQLite's own wait.
std::mutex& writers() {
  static std::mutex mutex;
  return mutex;
}

struct version_row {
  std::int64_t row_id = 0;
  version_info info;
  std::uint32_t categories_crc = 0;
};

class sqlite_store final : public account_store {
 public:
  sqlite_store(const std::string& path, const store_options& options)
      : connection_(created_owner_only(path)), options_(options) {
    connection_.exec("PRAGMA foreign_keys = ON");
    if (path != ":memory:" && connection_.query_text("PRAGMA journal_mode = WAL") != "wal")
      throw store_error("cannot switch " + path + " to WAL mode");
    // A sync the device saw succeed must survive a power cut.
    connection_.exec("PRAGMA synchronous = FULL");
    create_schema();
  }

  bool add_account(std::string_view name, std::string_view key) override {
    statement insert(connection_, "INSERT OR IGNORE INTO accounts(name, key) VALUES(?, ?)");
    insert.bind_blob(1, name).bind_blob(2, key).run();
    return sqlite3_changes(connection_.handle()) == 1;
  }

  bool remove_account(std::string_view name) override {
    statement remove(connection_, "DELETE FROM accounts WHERE name = ?");
    remove.bind_blob(1, name).run();
    return sqlite3_changes(connection_.handle()) == 1;
  }

  bool set_key(std::string_view name, std::string_view key) override {
    statement update(connection_, "UPDATE accounts SET key = ? WHERE name = ?");
    update.bind_blob(1, key).bind_blob(2, name).run();
    return sqlite3_changes(connection_.handle()) == 1;
  }

  std::vector<std::string> account_names() override {
    statement query(connection_, "SELECT name FROM accounts ORDER BY name");
    std::vector<std::string> names;
    while (query.step()) names.push_back(query.blob(0));
    return names;
  }

  std::optional<account> find_account(std::string_view name) override {
    statement query(connection_, "SELECT id, name, key FROM accounts WHERE name = ?");
    query.bind_blob(1, name);
    if (!query.step()) return std::nullopt;
    return account{query.integer(0), query.blob(1), query.blob(2)};
  }

  std::vector<version_info> versions(std::int64_t account_id) override {
    std::vector<version_info> infos;
    for (version_row& row : version_rows(account_id)) infos.push_back(std::move(row.info));
    return infos;
  }

  std::vector<version_summary> version_summaries(std::int64_t account_id) override {
    transaction reading(connection_, false);
    std::vector<version_summary> summaries;
    for (const version_row& row : version_rows(account_id)) {
      version_summary v;
      v.time_of_start = row.info.time_of_start;
      v.stored_at = row.info.stored_at;
      v.summary = load_summary(row.row_id, row.categories_crc);
      summaries.push_back(std::move(v));
    }
    reading.commit();
    return summaries;
  }

  std::optional<learning_database> load_version(std::int64_t account_id,
                                                std::int64_t number) override {
    transaction reading(connection_, false);
    const std::optional<version_row> row = find_version(account_id, number);
    if (!row) return std::nullopt;
    learning_database db = load_database(*row);
    reading.commit();
    return db;
  }

  std::optional<std::int64_t> store_version(std::int64_t account_id, const learning_database& db,
                                            std::string_view origin, std::int64_t replaces,
                                            std::int64_t stored_at) override {
    const std::lock_guard one_writer(writers());
    transaction writing(connection_, true);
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
    const std::lock_guard one_writer(writers());
    transaction writing(connection_, true);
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
  void create_schema() {
    transaction creating(connection_, true);
    const std::string version = connection_.query_text("PRAGMA user_version");
    if (std::stoi(version.empty() ? "0" : version) > schema_version)
      throw store_error("the database was written by a newer mnemara-syncd");
    connection_.exec(schema);
    connection_.exec(("PRAGMA user_version = " + std::to_string(schema_version)).c_str());
    creating.commit();
  }

  static constexpr const char* version_columns =
      "SELECT id, seq, origin, stored_at, time_of_start, last_modified, element_count, "
      "queue_count, categories_crc FROM versions ";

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
    return row;
  }

  std::vector<version_row> version_rows(std::int64_t account_id) {
    statement query(connection_,
                    std::string(version_columns) + "WHERE account_id = ? ORDER BY seq");
    query.bind(1, account_id);
    std::vector<version_row> rows;
    while (query.step()) rows.push_back(read_version_row(query));
    return rows;
  }

  std::optional<version_row> find_version(std::int64_t account_id, std::int64_t number) {
    statement query(connection_, std::string(version_columns) + "WHERE account_id = ? AND seq = ?");
    query.bind(1, account_id).bind(2, number);
    if (!query.step()) return std::nullopt;
    return read_version_row(query);
  }

  std::int64_t current_number(std::int64_t account_id) {
    statement query(connection_, "SELECT max(seq) FROM versions WHERE account_id = ?");
    query.bind(1, account_id);
    return query.step() ? query.integer(0) : 0;
  }

  std::int64_t previous_number(std::int64_t account_id, std::int64_t current) {
    statement query(connection_, "SELECT max(seq) FROM versions WHERE account_id = ? AND seq < ?");
    query.bind(1, account_id).bind(2, current);
    return query.step() ? query.integer(0) : 0;
  }

  database_summary load_summary(std::int64_t row_id, std::uint32_t categories_crc) {
    database_summary summary;
    summary.categories_crc = categories_crc;
    statement elements(connection_,
                       "SELECT id, rp, q_crc, a_crc, fields_crc FROM elements "
                       "WHERE version_id = ? ORDER BY id");
    elements.bind(1, row_id);
    while (elements.step()) {
      summary.elements.push_back({static_cast<std::uint32_t>(elements.integer(0)),
                                  static_cast<std::uint16_t>(elements.integer(1)),
                                  static_cast<std::uint32_t>(elements.integer(2)),
                                  static_cast<std::uint32_t>(elements.integer(3)),
                                  static_cast<std::uint32_t>(elements.integer(4))});
    }
    statement queue(connection_,
                    "SELECT q_crc, a_crc, ctgr FROM queue_entries WHERE version_id = ?");
    queue.bind(1, row_id);
    while (queue.step()) {
      summary.queue.push_back({static_cast<std::uint32_t>(queue.integer(0)),
                               static_cast<std::uint32_t>(queue.integer(1)),
                               static_cast<std::uint16_t>(queue.integer(2))});
    }
    sort_summary(summary);
    return summary;
  }

  learning_database load_database(const version_row& row) {
    learning_database db;
    statement head(connection_, "SELECT weights, user_cases FROM versions WHERE id = ?");
    head.bind(1, row.row_id);
    if (!head.step()) throw store_error("version vanished while it was read");
    const std::string weights = head.blob(0);
    if (weights.size() != db.weights.size()) throw store_error("stored weights are damaged");
    std::copy(weights.begin(), weights.end(), db.weights.begin());
    db.user_cases = head.blob(1);
    db.time_of_start = row.info.time_of_start;
    db.last_modified = row.info.last_modified;
    load_categories(row.row_id, db.categories);
    load_elements(row.row_id, db.elements);
    load_queue(row.row_id, db.queue);
    return db;
  }

  void load_categories(std::int64_t row_id, std::vector<stored_category>& out) {
    statement query(connection_,
                    "SELECT name, qbgclr, abgclr, qfntclr, afntclr, parent, qimg, aimg, qfont, "
                    "afont FROM categories WHERE version_id = ? ORDER BY position");
    query.bind(1, row_id);
    while (query.step()) {
      stored_category c;
      c.name = query.blob(0);
      c.qbgclr = static_cast<std::uint32_t>(query.integer(1));
      c.abgclr = static_cast<std::uint32_t>(query.integer(2));
      c.qfntclr = static_cast<std::uint32_t>(query.integer(3));
      c.afntclr = static_cast<std::uint32_t>(query.integer(4));
      c.parent = static_cast<std::uint16_t>(query.integer(5));
      c.qimg = query.blob(6);
      c.aimg = query.blob(7);
      c.qfont = query.blob(8);
      c.afont = query.blob(9);
      out.push_back(std::move(c));
    }
  }

  void load_elements(std::int64_t row_id, std::vector<stored_element>& out) {
    statement query(connection_,
                    "SELECT id, q, a, tm_t_rpt, stm_t_rpt, ctgr, l_ivl, rl_l_ivl, ivl, rp, gr, "
                    "sstick, hstick FROM elements WHERE version_id = ? ORDER BY position");
    query.bind(1, row_id);
    while (query.step()) {
      stored_element e;
      e.id = static_cast<std::uint32_t>(query.integer(0));
      e.q = query.blob(1);
      e.a = query.blob(2);
      std::uint16_t* const fields[] = {&e.fields.tm_t_rpt, &e.fields.stm_t_rpt, &e.fields.ctgr,
                                       &e.fields.l_ivl,    &e.fields.rl_l_ivl,  &e.fields.ivl,
                                       &e.fields.rp,       &e.fields.gr};
      for (int i = 0; i < 8; ++i) *fields[i] = static_cast<std::uint16_t>(query.integer(3 + i));
      e.fields.sstick = static_cast<std::uint32_t>(query.integer(11));
      e.fields.hstick = static_cast<std::uint32_t>(query.integer(12));
      out.push_back(std::move(e));
    }
  }

  void load_queue(std::int64_t row_id, std::vector<stored_queue_entry>& out) {
    statement query(connection_,
                    "SELECT ctgr, q, a FROM queue_entries WHERE version_id = ? ORDER BY position");
    query.bind(1, row_id);
    while (query.step())
      out.push_back({static_cast<std::uint16_t>(query.integer(0)), query.blob(1), query.blob(2)});
  }

  std::int64_t insert_version(std::int64_t account_id, std::int64_t number,
                              const learning_database& db, std::string_view origin,
                              std::int64_t stored_at) {
    statement insert(connection_,
                     "INSERT INTO versions(account_id, seq, origin, stored_at, time_of_start, "
                     "last_modified, categories_crc, element_count, queue_count, weights, "
                     "user_cases) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    insert.bind(1, account_id).bind(2, number).bind_blob(3, origin).bind(4, stored_at);
    insert.bind(5, db.time_of_start).bind(6, db.last_modified);
    insert.bind(7, categories_crc(db.categories));
    insert.bind(8, static_cast<std::int64_t>(db.elements.size()));
    insert.bind(9, static_cast<std::int64_t>(db.queue.size()));
    insert.bind_blob(
        10, std::string_view(reinterpret_cast<const char*>(db.weights.data()), db.weights.size()));
    insert.bind_blob(11, db.user_cases).run();
    return sqlite3_last_insert_rowid(connection_.handle());
  }

  void insert_categories(std::int64_t row_id, const std::vector<stored_category>& categories) {
    statement insert(connection_,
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
    statement insert(connection_,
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
    statement insert(connection_, "INSERT INTO queue_entries VALUES(?, ?, ?, ?, ?, ?, ?)");
    for (std::size_t i = 0; i < queue.size(); ++i) {
      const stored_queue_entry& entry = queue[i];
      insert.bind(1, row_id).bind(2, static_cast<std::int64_t>(i)).bind(3, entry.ctgr);
      insert.bind_blob(4, entry.q).bind_blob(5, entry.a);
      insert.bind(6, text_crc(entry.q)).bind(7, text_crc(entry.a)).run();
      insert.reset();
    }
  }

  void copy_version(const version_row& source, std::int64_t number, std::int64_t stored_at) {
    statement head(connection_,
                   "INSERT INTO versions(account_id, seq, origin, stored_at, time_of_start, "
                   "last_modified, categories_crc, element_count, queue_count, weights, "
                   "user_cases) SELECT account_id, ?, ?, ?, time_of_start, last_modified, "
                   "categories_crc, element_count, queue_count, weights, user_cases "
                   "FROM versions WHERE id = ?");
    head.bind(1, number).bind_blob(2, "restore of " + std::to_string(source.info.number));
    head.bind(3, stored_at).bind(4, source.row_id).run();
    const std::int64_t row_id = sqlite3_last_insert_rowid(connection_.handle());
    for (const char* table : {"categories", "elements", "queue_entries"}) {
      statement rows(connection_, std::string("INSERT INTO ") + table + " SELECT ?, " +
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
    statement remove(connection_, "DELETE FROM versions WHERE account_id = ? AND seq <= ?");
    remove.bind(1, account_id).bind(2, current - 1 - options_.kept_versions).run();
  }

  sqlite_connection connection_;
  store_options options_;
};

}  // namespace

std::unique_ptr<account_store> open_sqlite_store(const std::string& path,
                                                 const store_options& options) {
  return std::make_unique<sqlite_store>(path, options);
}

}  // namespace mnemara::server
