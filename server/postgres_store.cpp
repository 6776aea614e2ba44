#include "server/postgres_store.h"

#include <openssl/sha.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "server/postgres_connection.h"
#include "server/postgres_pool.h"
#include "server/schema_version.h"
#include "server/versioned_store.h"

namespace mnemara::server {
namespace {

// Names, keys and texts are the devices' bytes, in no known encoding.
constexpr const char* schema[] = {
    R"sql(CREATE TABLE accounts(
  id bigserial PRIMARY KEY,
  name bytea NOT NULL UNIQUE,
  key bytea NOT NULL))sql",
    R"sql(CREATE TABLE versions(
  id bigserial PRIMARY KEY,
  account_id bigint NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  seq bigint NOT NULL,
  origin bytea NOT NULL,
  stored_at bigint NOT NULL,
  time_of_start bigint NOT NULL,
  last_modified bigint NOT NULL,
  categories_crc bigint NOT NULL,
  element_count bigint NOT NULL,
  queue_count bigint NOT NULL,
  weights bytea NOT NULL,
  user_cases bytea NOT NULL,
  stored_bytes bigint NOT NULL,
  UNIQUE(account_id, seq)))sql",
    R"sql(CREATE TABLE categories(
  version_id bigint NOT NULL REFERENCES versions(id) ON DELETE CASCADE,
  position bigint NOT NULL,
  name bytea NOT NULL,
  qbgclr bigint NOT NULL, abgclr bigint NOT NULL,
  qfntclr bigint NOT NULL, afntclr bigint NOT NULL,
  parent bigint NOT NULL,
  qimg bytea NOT NULL, aimg bytea NOT NULL, qfont bytea NOT NULL, afont bytea NOT NULL,
  PRIMARY KEY(version_id, position)))sql",
    R"sql(CREATE TABLE elements(
  version_id bigint NOT NULL REFERENCES versions(id) ON DELETE CASCADE,
  position bigint NOT NULL,
  id bigint NOT NULL,
  q bytea NOT NULL, a bytea NOT NULL,
  tm_t_rpt bigint NOT NULL, stm_t_rpt bigint NOT NULL, ctgr bigint NOT NULL,
  l_ivl bigint NOT NULL, rl_l_ivl bigint NOT NULL, ivl bigint NOT NULL,
  rp bigint NOT NULL, gr bigint NOT NULL, sstick bigint NOT NULL, hstick bigint NOT NULL,
  q_crc bigint NOT NULL, a_crc bigint NOT NULL, fields_crc bigint NOT NULL,
  PRIMARY KEY(version_id, position)))sql",
    R"sql(CREATE TABLE queue_entries(
  version_id bigint NOT NULL REFERENCES versions(id) ON DELETE CASCADE,
  position bigint NOT NULL,
  ctgr bigint NOT NULL,
  q bytea NOT NULL, a bytea NOT NULL,
  q_crc bigint NOT NULL, a_crc bigint NOT NULL,
  PRIMARY KEY(version_id, position)))sql",
    // Logins every server counts (see reserve_login), under a hash of the
    // address or name: a key typed into the name field is never stored.
    R"sql(CREATE TABLE login_attempts(
  id bigserial PRIMARY KEY,
  who bytea NOT NULL,
  at timestamptz NOT NULL DEFAULT clock_timestamp()))sql",
    "CREATE INDEX login_attempts_who ON login_attempts(who, at)",
    "CREATE INDEX login_attempts_at ON login_attempts(at)",
};

// What one INSERT carries at most: few statements per version, none of
// them holding much of the version in memory at once.
constexpr std::size_t rows_per_statement = 2000;
constexpr std::size_t text_bytes_per_statement = std::size_t{4} << 20;

// How long a waiting sync sleeps between attempts at another server's
// account lock, at most.
constexpr auto lock_poll_limit = std::chrono::milliseconds(50);

// What the login table keeps of an address or a name.
std::string counted_as(std::string_view kind, std::string_view value) {
  std::string text(kind);
  text += '\0';
  text += value;
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
  return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

// An address or a name in the login table: its failures, its logins in
// flight, and the lock that orders the logins counted under it.
struct counted_login {
  counted_login(std::string_view kind, std::string_view value)
      : failure(counted_as(kind, value)),
        in_flight(counted_as(std::string(kind) + " in flight", value)) {
    std::int32_t key = 0;
    std::memcpy(&key, failure.data(), sizeof key);
    lock_key = key;
  }
  std::string failure;
  std::string in_flight;
  std::int64_t lock_key = 0;
};

// How long a login waiting for those in flight sleeps between looks, at most.
constexpr auto login_poll_limit = std::chrono::milliseconds(20);

// Longer than any login takes from its place to its verdict (or three
// times the database wait, when that is longer).
constexpr auto stale_login = std::chrono::seconds(30);

std::int64_t window_ms(const throttle_limits& limits) {
  return std::chrono::milliseconds(limits.window).count();
}

std::string parameter(int n) { return "$" + std::to_string(n); }

// The one row of a result fetched row by row.
class single_row final : public result_row {
 public:
  explicit single_row(const postgres_result& result) : result_(result) {}
  std::int64_t integer(int column) const override { return result_.integer(0, column); }
  std::string bytes(int column) const override { return result_.bytes(0, column); }
  std::size_t size(int column) const override { return result_.size(0, column); }

 private:
  const postgres_result& result_;
};

// Adds values to parameters or to gathered columns alike.
template <typename Target>
class postgres_values final : public column_values {
 public:
  explicit postgres_values(Target& target) : target_(target) {}
  column_values& add(std::int64_t value) override {
    target_.add(value);
    return *this;
  }
  column_values& add_bytes(std::string_view bytes) override {
    target_.add_bytes(bytes);
    return *this;
  }

 private:
  Target& target_;
};

class postgres_store final : public versioned_store {
 public:
  postgres_store(const std::string& conninfo, const store_options& options)
      : versioned_store(options), conninfo_(conninfo) {}
  ~postgres_store() override {
    try {
      login_failed();
    } catch (const store_error&) {
      // Its places count as failed once they are older than any login.
    }
    give_back(conninfo_, std::move(connection_));
  }
  postgres_store(const postgres_store&) = delete;
  postgres_store& operator=(const postgres_store&) = delete;

  bool add_account(std::string_view name, std::string_view key) override {
    return db().run("INSERT INTO accounts(name, key) VALUES($1, $2) ON CONFLICT (name) DO NOTHING",
                    postgres_params().add_bytes(name).add_bytes(key))
               .changed() == 1;
  }

  bool remove_account(std::string_view name) override {
    return db().run("DELETE FROM accounts WHERE name = $1", postgres_params().add_bytes(name))
               .changed() == 1;
  }

  bool set_key(std::string_view name, std::string_view key) override {
    return db().run("UPDATE accounts SET key = $1 WHERE name = $2",
                    postgres_params().add_bytes(key).add_bytes(name))
               .changed() == 1;
  }

  std::vector<std::string> account_names() override {
    const postgres_result r = db().run("SELECT name FROM accounts ORDER BY name");
    std::vector<std::string> names;
    for (int i = 0; i < r.rows(); ++i) names.push_back(r.bytes(i, 0));
    return names;
  }

  std::optional<account> find_account(std::string_view name) override {
    const postgres_result r = db().run("SELECT id, name, key FROM accounts WHERE name = $1",
                                       postgres_params().add_bytes(name));
    if (r.rows() == 0) return std::nullopt;
    return account{r.integer(0, 0), r.bytes(0, 1), r.bytes(0, 2)};
  }

  bool lock_account(std::int64_t account_id, std::chrono::milliseconds wait) override {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
      const postgres_result r =
          db().run("SELECT pg_try_advisory_lock($1)::int", postgres_params().add(account_id));
      if (r.integer(0, 0) == 1) return true;
      if (std::chrono::steady_clock::now() + pause > deadline) return false;
      std::this_thread::sleep_for(pause);
      pause = std::min(pause * 2, lock_poll_limit);
    }
  }

  void unlock_account(std::int64_t account_id) noexcept override {
    try {
      db().run("SELECT pg_advisory_unlock($1)", postgres_params().add(account_id));
    } catch (const store_error&) {
      // The lock ended with the connection.
    }
  }

  // The database's clock is the one every server shares. Logins in flight
  // and failures count apart, as in login_throttle: a login beyond those in
  // flight before it waits for their outcome instead of being turned away.
  bool reserve_login(std::string_view address, std::string_view name,
                     const throttle_limits& limits) override {
    login_failed();  // an earlier login on this store that never succeeded failed
    db().run("DELETE FROM login_attempts WHERE at < clock_timestamp() - $1 * interval '1 ms'",
             postgres_params().add(window_ms(limits)));
    std::vector<counted_login> counted = {counted_login("address", address)};
    if (!name.empty()) counted.push_back(counted_login("name", name));
    take_login_places(counted);
    // A loaded database answers slowly: wait as long as for the database.
    const auto deadline = std::chrono::steady_clock::now() + options().database_wait;
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
      const login_verdict verdict = judge_login(counted, limits);
      if (verdict == login_verdict::allowed) return true;
      if (verdict == login_verdict::full || std::chrono::steady_clock::now() + pause > deadline)
        break;
      std::this_thread::sleep_for(pause);
      pause = std::min(pause * 2, login_poll_limit);
    }
    login_succeeded();  // turned away: its places are no failures
    return false;
  }

  void login_succeeded() override {
    if (login_places_.empty()) return;
    std::vector<std::int64_t> ids;
    for (const login_place& place : login_places_) ids.push_back(place.id);
    db().run("DELETE FROM login_attempts WHERE id = ANY($1)", postgres_params().add_integers(ids));
    login_places_.clear();
  }

  void login_failed() override {
    if (login_places_.empty()) return;
    std::vector<std::int64_t> ids;
    std::vector<std::string_view> failures;
    for (const login_place& place : login_places_) {
      ids.push_back(place.id);
      failures.push_back(place.failure);
    }
    db().run(
        "UPDATE login_attempts SET who = f.who, at = clock_timestamp() "
        "FROM unnest($1::int8[], $2::bytea[]) AS f(id, who) WHERE login_attempts.id = f.id",
        postgres_params().add_integers(ids).add_byte_strings(failures));
    login_places_.clear();
  }

  void release() noexcept override {
    if (connection_ && connection_->idle()) give_back(conninfo_, std::move(connection_));
  }

 private:
 protected:
  std::unique_ptr<store_transaction> begin_reading() override {
    return std::make_unique<postgres_store_transaction>(db(), postgres_transaction::reading);
  }

  // The account's row lock orders the writers of one account, also a
  // server's whose advisory lock went with a lost connection.
  std::unique_ptr<store_transaction> begin_writing(std::int64_t account_id) override {
    auto writing =
        std::make_unique<postgres_store_transaction>(db(), postgres_transaction::writing);
    if (!lock_account_row(account_id)) return nullptr;
    return writing;
  }

  void each_version(std::int64_t account_id, const row_handler& row) override {
    each_row_of(version_query + "WHERE account_id = $1 ORDER BY seq",
                postgres_params().add(account_id), row);
  }

  void find_version(std::int64_t account_id, std::int64_t number, const row_handler& row) override {
    each_row_of(version_query + "WHERE account_id = $1 AND seq = $2",
                postgres_params().add(account_id).add(number), row);
  }

  std::int64_t highest_number(std::int64_t account_id) override {
    return db()
        .run("SELECT coalesce(max(seq), 0) FROM versions WHERE account_id = $1",
             postgres_params().add(account_id))
        .integer(0, 0);
  }

  std::int64_t highest_number_below(std::int64_t account_id, std::int64_t below) override {
    return db()
        .run("SELECT coalesce(max(seq), 0) FROM versions WHERE account_id = $1 AND seq < $2",
             postgres_params().add(account_id).add(below))
        .integer(0, 0);
  }

  void each_row(version_part part, std::int64_t row_id, const row_handler& row) override {
    each_row_of(version_part_query(part, parameter), postgres_params().add(row_id), row);
  }

  std::int64_t insert_version(std::int64_t account_id, std::int64_t number,
                              const learning_database& content, std::string_view origin,
                              std::int64_t stored_at) override {
    postgres_params params;
    postgres_values<postgres_params> values(params);
    add_version_values(values, account_id, number, content, origin, stored_at);
    return db()
        .run(std::string("INSERT INTO versions(") + version_value_columns +
                 ") VALUES($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12) RETURNING id",
             params)
        .integer(0, 0);
  }

  // Rows of one version in few statements, each of a bounded size.
  void insert_rows(version_table table, std::int64_t row_id, std::size_t count,
                   const std::function<void(std::size_t, column_values&)>& add_row) override {
    std::string sql =
        std::string("INSERT INTO ") + table_name(table) + " SELECT $1, * FROM unnest(";
    for (int i = 1; i <= table_column_count(table); ++i)
      sql += (i > 1 ? ", " : "") + parameter(i + 1);
    sql += ")";
    for (std::size_t i = 0; i < count;) {
      postgres_columns columns;
      postgres_values<postgres_columns> values(columns);
      for (; i < count && columns.rows() < rows_per_statement &&
             columns.text_bytes() < text_bytes_per_statement;
           ++i) {
        columns.row().add(static_cast<std::int64_t>(i));
        add_row(i, values);
      }
      postgres_params params;
      params.add(row_id);
      columns.bind_to(params);
      db().run(sql, params);
    }
  }

  std::int64_t copy_version_head(const version_row& source, std::int64_t number,
                                 std::string_view origin, std::int64_t stored_at) override {
    return db()
        .run(copied_head_query(parameter) + " RETURNING id",
             postgres_params().add(number).add_bytes(origin).add(stored_at).add(source.row_id))
        .integer(0, 0);
  }

  void copy_rows(version_table table, std::int64_t from_row_id, std::int64_t to_row_id) override {
    db().run(copied_rows_query(table, parameter),
             postgres_params().add(to_row_id).add(from_row_id));
  }

  std::vector<std::pair<std::int64_t, std::int64_t>> version_sizes(std::int64_t account_id,
                                                                   std::int64_t current) override {
    const postgres_result r = db().run(
        "SELECT seq, stored_bytes FROM versions WHERE account_id = $1 AND seq <= $2 "
        "ORDER BY seq DESC",
        postgres_params().add(account_id).add(current));
    std::vector<std::pair<std::int64_t, std::int64_t>> sizes;
    for (int i = 0; i < r.rows(); ++i) sizes.emplace_back(r.integer(i, 0), r.integer(i, 1));
    return sizes;
  }

  void drop_versions_below(std::int64_t account_id, std::int64_t number) override {
    db().run("DELETE FROM versions WHERE account_id = $1 AND seq < $2",
             postgres_params().add(account_id).add(number));
  }

  postgres_connection& db() {
    if (!connection_) connection_ = take_connection(conninfo_, options());
    return *connection_;
  }

  enum class login_verdict { allowed, wait, full };  // the worse, the later

  // Taken under a lock per address and per name, so that the places of one
  // address or name are numbered in the order every server sees them: a
  // login waits only for those before it.
  void take_login_places(const std::vector<counted_login>& counted) {
    postgres_transaction reserving(db(), postgres_transaction::writing);
    std::vector<std::int64_t> keys;
    std::vector<std::string_view> in_flight;
    for (const counted_login& c : counted) {
      keys.push_back(c.lock_key);
      in_flight.push_back(c.in_flight);
    }
    std::sort(keys.begin(), keys.end());  // one order: no deadlock between two logins
    db().run("SELECT pg_advisory_xact_lock(1836346978, k::int4) FROM unnest($1::int8[]) AS k",
             postgres_params().add_integers(keys));
    const postgres_result places = db().run(
        "INSERT INTO login_attempts(who) SELECT p.who FROM unnest($1::bytea[]) WITH ORDINALITY "
        "AS p(who, n) ORDER BY n RETURNING id",
        postgres_params().add_byte_strings(in_flight));
    reserving.commit();
    for (int i = 0; i < places.rows(); ++i)
      login_places_.push_back({places.integer(i, 0), counted[static_cast<std::size_t>(i)].failure});
  }

  login_verdict judge_login(const std::vector<counted_login>& counted,
                            const throttle_limits& limits) {
    const int limit[] = {limits.failures_per_address, limits.failures_per_account};
    login_verdict verdict = login_verdict::allowed;
    for (std::size_t i = 0; i < counted.size(); ++i) {
      // A login in flight for longer than any login takes outlived its
      // server: it counts as failed.
      const postgres_result counts = db().run(
          "SELECT "
          "count(*) FILTER (WHERE who = $1 OR at < clock_timestamp() - $4 * interval '1 ms'), "
          "count(*) FILTER (WHERE who = $2 AND id < $3 "
          "AND at >= clock_timestamp() - $4 * interval '1 ms') "
          "FROM login_attempts WHERE who IN ($1, $2) "
          "AND at >= clock_timestamp() - $5 * interval '1 ms'",
          postgres_params()
              .add_bytes(counted[i].failure)
              .add_bytes(counted[i].in_flight)
              .add(login_places_[i].id)
              .add(std::max<std::chrono::milliseconds>(stale_login, 3 * options().database_wait)
                       .count())
              .add(window_ms(limits)));
      const std::int64_t failed = counts.integer(0, 0);
      if (failed >= limit[i]) return login_verdict::full;
      if (failed + counts.integer(0, 1) >= limit[i]) verdict = login_verdict::wait;
    }
    return verdict;
  }

  bool lock_account_row(std::int64_t account_id) {
    return db().run("SELECT id FROM accounts WHERE id = $1 FOR UPDATE",
                    postgres_params().add(account_id))
               .rows() == 1;
  }

  class postgres_store_transaction final : public store_transaction {
   public:
    postgres_store_transaction(postgres_connection& connection, postgres_transaction::kind kind)
        : transaction_(connection, kind) {}
    void commit() override { transaction_.commit(); }

   private:
    postgres_transaction transaction_;
  };

  inline static const std::string version_query =
      std::string("SELECT ") + version_row_columns + " FROM versions ";

  void each_row_of(const std::string& sql, const postgres_params& params, const row_handler& row) {
    db().for_each_row(sql, params, [&](const postgres_result& r) { row(single_row(r)); });
  }

  std::string conninfo_;
  std::unique_ptr<postgres_connection> connection_;
  struct login_place {
    std::int64_t id = 0;
    std::string failure;  // what the place becomes when the login fails
  };
  std::vector<login_place> login_places_;  // of the login in progress
};

void prepare_schema(const std::string& conninfo) {
  postgres_connection connection(conninfo);
  postgres_transaction creating(connection, postgres_transaction::writing);
  // Servers starting together create the tables once: the second waits
  // here and then finds them.
  connection.run("SELECT pg_advisory_xact_lock(1836346977, 1)");
  // A server's role may read and write the tables without the right to
  // create any: an existing schema is only read.
  int version = 0;
  if (!connection.run("SELECT to_regclass('schema_version')").is_null(0, 0)) {
    const postgres_result found = connection.run("SELECT max(version) FROM schema_version");
    version = found.is_null(0, 0) ? 0 : static_cast<int>(found.integer(0, 0));
  }
  check_schema_version(version);
  if (version == 0) {
    connection.run("CREATE TABLE IF NOT EXISTS schema_version(version bigint NOT NULL)");
    for (const char* table : schema) connection.run(table);
    connection.run("INSERT INTO schema_version VALUES($1)",
                   postgres_params().add(current_schema_version));
  }
  creating.commit();
}

}  // namespace

void prepare_postgres_store(const std::string& conninfo) {
  try {
    prepare_schema(conninfo);
  } catch (const store_error& e) {
    // A role that may not create tables met a database nobody prepared.
    if (std::string_view(e.what()).find("permission denied for schema") == std::string_view::npos)
      throw;
    throw store_error(std::string(e.what()) +
                      "; the tables are missing: run mnemara-syncd once as the database's owner "
                      "to create them");
  }
}

std::unique_ptr<account_store> open_postgres_store(const std::string& conninfo,
                                                   const store_options& options) {
  return std::make_unique<postgres_store>(conninfo, options);
}

}  // namespace mnemara::server
