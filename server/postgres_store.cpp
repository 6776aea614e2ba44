#include "server/postgres_store.h"

#include <openssl/sha.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "server/fingerprints.h"
#include "server/postgres_connection.h"
#include "server/postgres_pool.h"
#include "server/schema_version.h"
#include "server/version_retention.h"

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

struct version_row {
  std::int64_t row_id = 0;
  version_info info;
  std::uint32_t categories_crc = 0;
};

constexpr const char* version_columns =
    "SELECT id, seq, origin, stored_at, time_of_start, last_modified, element_count, "
    "queue_count, categories_crc, stored_bytes FROM versions ";

version_row read_version_row(const postgres_result& r, int row) {
  version_row v;
  v.row_id = r.integer(row, 0);
  v.info.number = r.integer(row, 1);
  v.info.origin = r.bytes(row, 2);
  v.info.stored_at = r.integer(row, 3);
  v.info.time_of_start = static_cast<std::uint32_t>(r.integer(row, 4));
  v.info.last_modified = static_cast<std::uint32_t>(r.integer(row, 5));
  v.info.elements = static_cast<std::uint32_t>(r.integer(row, 6));
  v.info.queue_entries = static_cast<std::uint32_t>(r.integer(row, 7));
  v.categories_crc = static_cast<std::uint32_t>(r.integer(row, 8));
  v.info.stored_bytes = r.integer(row, 9);
  return v;
}

// A bytea column as a text, its heap block charged first.
std::string charged_bytes(const postgres_result& r, int column, memory_budget& budget) {
  budget.charge(text_cost(r.size(0, column)));
  return r.bytes(0, column);
}

std::string_view weight_view(const learning_database& db) {
  return {reinterpret_cast<const char*>(db.weights.data()), db.weights.size()};
}

class postgres_store final : public account_store {
 public:
  postgres_store(const std::string& conninfo, const store_options& options)
      : conninfo_(conninfo), options_(options) {}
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

  std::vector<version_info> versions(std::int64_t account_id) override {
    const postgres_result r =
        db().run(std::string(version_columns) + "WHERE account_id = $1 ORDER BY seq",
                 postgres_params().add(account_id));
    std::vector<version_info> infos;
    for (int i = 0; i < r.rows(); ++i) infos.push_back(read_version_row(r, i).info);
    return infos;
  }

  std::optional<version_summary> load_summary(std::int64_t account_id, std::int64_t number,
                                              memory_budget& budget) override {
    postgres_transaction reading(db(), postgres_transaction::reading);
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
    postgres_transaction reading(db(), postgres_transaction::reading);
    const std::optional<version_row> row = find_version(account_id, number);
    if (!row) return std::nullopt;
    learning_database loaded = load_database(*row, budget);
    reading.commit();
    return loaded;
  }

  std::optional<std::int64_t> store_version(std::int64_t account_id,
                                            const learning_database& content,
                                            std::string_view origin, std::int64_t replaces,
                                            std::int64_t stored_at) override {
    postgres_transaction writing(db(), postgres_transaction::writing);
    // The account's row lock orders the writers of one account, also a
    // server's whose advisory lock went with a lost connection.
    if (!lock_account_row(account_id)) return std::nullopt;
    const std::int64_t current = current_number(account_id);
    if (current != replaces) return std::nullopt;
    const std::int64_t number = current + 1;
    const std::int64_t row_id = insert_version(account_id, number, content, origin, stored_at);
    insert_categories(row_id, content.categories);
    insert_elements(row_id, content.elements);
    insert_queue(row_id, content.queue);
    drop_old_versions(account_id, number);
    writing.commit();
    return number;
  }

  std::optional<std::int64_t> restore_version(std::int64_t account_id,
                                              std::optional<std::int64_t> number,
                                              std::int64_t stored_at) override {
    postgres_transaction writing(db(), postgres_transaction::writing);
    if (!lock_account_row(account_id)) return std::nullopt;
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
    const auto deadline = std::chrono::steady_clock::now() + options_.database_wait;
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
  postgres_connection& db() {
    if (!connection_) connection_ = take_connection(conninfo_, options_);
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
              .add(std::max<std::chrono::milliseconds>(stale_login, 3 * options_.database_wait)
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

  std::optional<version_row> find_version(std::int64_t account_id, std::int64_t number) {
    const postgres_result r =
        db().run(std::string(version_columns) + "WHERE account_id = $1 AND seq = $2",
                 postgres_params().add(account_id).add(number));
    if (r.rows() == 0) return std::nullopt;
    return read_version_row(r, 0);
  }

  std::int64_t current_number(std::int64_t account_id) {
    return db()
        .run("SELECT coalesce(max(seq), 0) FROM versions WHERE account_id = $1",
             postgres_params().add(account_id))
        .integer(0, 0);
  }

  std::int64_t previous_number(std::int64_t account_id, std::int64_t current) {
    return db()
        .run("SELECT coalesce(max(seq), 0) FROM versions WHERE account_id = $1 AND seq < $2",
             postgres_params().add(account_id).add(current))
        .integer(0, 0);
  }

  database_summary read_summary(const version_row& row, memory_budget& budget) {
    database_summary summary;
    summary.categories_crc = row.categories_crc;
    charged_reserve(summary.elements, row.info.elements, budget);
    db().for_each_row(
        "SELECT id, rp, q_crc, a_crc, fields_crc FROM elements WHERE version_id = $1 ORDER BY id",
        postgres_params().add(row.row_id), [&](const postgres_result& r) {
          charged_push_back(summary.elements,
                            element_print{static_cast<std::uint32_t>(r.integer(0, 0)),
                                          static_cast<std::uint16_t>(r.integer(0, 1)),
                                          static_cast<std::uint32_t>(r.integer(0, 2)),
                                          static_cast<std::uint32_t>(r.integer(0, 3)),
                                          static_cast<std::uint32_t>(r.integer(0, 4))},
                            budget);
        });
    charged_reserve(summary.queue, row.info.queue_entries, budget);
    db().for_each_row("SELECT q_crc, a_crc, ctgr FROM queue_entries WHERE version_id = $1",
                      postgres_params().add(row.row_id), [&](const postgres_result& r) {
                        charged_push_back(summary.queue,
                                          queue_key{static_cast<std::uint32_t>(r.integer(0, 0)),
                                                    static_cast<std::uint32_t>(r.integer(0, 1)),
                                                    static_cast<std::uint16_t>(r.integer(0, 2))},
                                          budget);
                      });
    sort_summary(summary);
    return summary;
  }

  learning_database load_database(const version_row& row, memory_budget& budget) {
    learning_database loaded;
    const postgres_result head = db().run("SELECT weights, user_cases FROM versions WHERE id = $1",
                                          postgres_params().add(row.row_id));
    if (head.rows() != 1) throw store_error("version vanished while it was read");
    const std::string weights = head.bytes(0, 0);
    if (weights.size() != loaded.weights.size()) throw store_error("stored weights are damaged");
    std::copy(weights.begin(), weights.end(), loaded.weights.begin());
    loaded.user_cases = charged_bytes(head, 1, budget);
    loaded.time_of_start = row.info.time_of_start;
    loaded.last_modified = row.info.last_modified;
    load_categories(row.row_id, loaded.categories, budget);
    charged_reserve(loaded.elements, row.info.elements, budget);
    load_elements(row.row_id, loaded.elements, budget);
    charged_reserve(loaded.queue, row.info.queue_entries, budget);
    load_queue(row.row_id, loaded.queue, budget);
    return loaded;
  }

  void load_categories(std::int64_t row_id, std::vector<stored_category>& out,
                       memory_budget& budget) {
    db().for_each_row(
        "SELECT name, qbgclr, abgclr, qfntclr, afntclr, parent, qimg, aimg, qfont, afont "
        "FROM categories WHERE version_id = $1 ORDER BY position",
        postgres_params().add(row_id), [&](const postgres_result& r) {
          stored_category c;
          c.name = charged_bytes(r, 0, budget);
          c.qbgclr = static_cast<std::uint32_t>(r.integer(0, 1));
          c.abgclr = static_cast<std::uint32_t>(r.integer(0, 2));
          c.qfntclr = static_cast<std::uint32_t>(r.integer(0, 3));
          c.afntclr = static_cast<std::uint32_t>(r.integer(0, 4));
          c.parent = static_cast<std::uint16_t>(r.integer(0, 5));
          c.qimg = charged_bytes(r, 6, budget);
          c.aimg = charged_bytes(r, 7, budget);
          c.qfont = charged_bytes(r, 8, budget);
          c.afont = charged_bytes(r, 9, budget);
          charged_push_back(out, std::move(c), budget);
        });
  }

  void load_elements(std::int64_t row_id, std::vector<stored_element>& out, memory_budget& budget) {
    db().for_each_row(
        "SELECT id, q, a, tm_t_rpt, stm_t_rpt, ctgr, l_ivl, rl_l_ivl, ivl, rp, gr, sstick, "
        "hstick FROM elements WHERE version_id = $1 ORDER BY position",
        postgres_params().add(row_id), [&](const postgres_result& r) {
          stored_element e;
          e.id = static_cast<std::uint32_t>(r.integer(0, 0));
          e.q = charged_bytes(r, 1, budget);
          e.a = charged_bytes(r, 2, budget);
          std::uint16_t* const fields[] = {&e.fields.tm_t_rpt, &e.fields.stm_t_rpt, &e.fields.ctgr,
                                           &e.fields.l_ivl,    &e.fields.rl_l_ivl,  &e.fields.ivl,
                                           &e.fields.rp,       &e.fields.gr};
          for (int i = 0; i < 8; ++i) *fields[i] = static_cast<std::uint16_t>(r.integer(0, 3 + i));
          e.fields.sstick = static_cast<std::uint32_t>(r.integer(0, 11));
          e.fields.hstick = static_cast<std::uint32_t>(r.integer(0, 12));
          charged_push_back(out, std::move(e), budget);
        });
  }

  void load_queue(std::int64_t row_id, std::vector<stored_queue_entry>& out,
                  memory_budget& budget) {
    db().for_each_row(
        "SELECT ctgr, q, a FROM queue_entries WHERE version_id = $1 ORDER BY position",
        postgres_params().add(row_id), [&](const postgres_result& r) {
          stored_queue_entry entry{static_cast<std::uint16_t>(r.integer(0, 0)),
                                   charged_bytes(r, 1, budget), charged_bytes(r, 2, budget)};
          charged_push_back(out, std::move(entry), budget);
        });
  }

  std::int64_t insert_version(std::int64_t account_id, std::int64_t number,
                              const learning_database& content, std::string_view origin,
                              std::int64_t stored_at) {
    postgres_params params;
    params.add(account_id).add(number).add_bytes(origin).add(stored_at);
    params.add(content.time_of_start).add(content.last_modified);
    params.add(categories_crc(content.categories));
    params.add(static_cast<std::int64_t>(content.elements.size()));
    params.add(static_cast<std::int64_t>(content.queue.size()));
    params.add_bytes(weight_view(content)).add_bytes(content.user_cases);
    params.add(stored_bytes_of(content));
    return db()
        .run(
            "INSERT INTO versions(account_id, seq, origin, stored_at, time_of_start, "
            "last_modified, categories_crc, element_count, queue_count, weights, user_cases, "
            "stored_bytes) VALUES($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12) RETURNING id",
            params)
        .integer(0, 0);
  }

  // Rows of one version in few statements, each of a bounded size.
  template <typename Row, typename AddRow>
  void insert_rows(std::string_view sql, std::int64_t row_id, const std::vector<Row>& rows,
                   AddRow add_row) {
    for (std::size_t i = 0; i < rows.size();) {
      postgres_columns columns;
      for (; i < rows.size() && columns.rows() < rows_per_statement &&
             columns.text_bytes() < text_bytes_per_statement;
           ++i)
        add_row(columns.row().add(static_cast<std::int64_t>(i)), rows[i]);
      postgres_params params;
      params.add(row_id);
      columns.bind_to(params);
      db().run(sql, params);
    }
  }

  void insert_categories(std::int64_t row_id, const std::vector<stored_category>& categories) {
    insert_rows(
        "INSERT INTO categories SELECT $1, * FROM unnest($2, $3, $4, $5, $6, $7, $8, $9, "
        "$10, $11, $12)",
        row_id, categories, [](postgres_columns& row, const stored_category& c) {
          row.add_bytes(c.name).add(c.qbgclr).add(c.abgclr).add(c.qfntclr).add(c.afntclr);
          row.add(c.parent).add_bytes(c.qimg).add_bytes(c.aimg).add_bytes(c.qfont);
          row.add_bytes(c.afont);
        });
  }

  void insert_elements(std::int64_t row_id, const std::vector<stored_element>& elements) {
    insert_rows(
        "INSERT INTO elements SELECT $1, * FROM unnest($2, $3, $4, $5, $6, $7, $8, $9, "
        "$10, $11, $12, $13, $14, $15, $16, $17, $18)",
        row_id, elements, [](postgres_columns& row, const stored_element& e) {
          const element_fields& f = e.fields;
          row.add(e.id).add_bytes(e.q).add_bytes(e.a);
          for (std::uint16_t v :
               {f.tm_t_rpt, f.stm_t_rpt, f.ctgr, f.l_ivl, f.rl_l_ivl, f.ivl, f.rp, f.gr})
            row.add(v);
          row.add(f.sstick).add(f.hstick);
          row.add(text_crc(e.q)).add(text_crc(e.a)).add(fields_crc(f));
        });
  }

  void insert_queue(std::int64_t row_id, const std::vector<stored_queue_entry>& queue) {
    insert_rows("INSERT INTO queue_entries SELECT $1, * FROM unnest($2, $3, $4, $5, $6, $7)",
                row_id, queue, [](postgres_columns& row, const stored_queue_entry& entry) {
                  row.add(entry.ctgr).add_bytes(entry.q).add_bytes(entry.a);
                  row.add(text_crc(entry.q)).add(text_crc(entry.a));
                });
  }

  void copy_version(const version_row& source, std::int64_t number, std::int64_t stored_at) {
    const std::int64_t row_id =
        db().run(
                "INSERT INTO versions(account_id, seq, origin, stored_at, time_of_start, "
                "last_modified, categories_crc, element_count, queue_count, weights, "
                "user_cases, stored_bytes) SELECT account_id, $1, $2, $3, time_of_start, "
                "last_modified, categories_crc, element_count, queue_count, weights, "
                "user_cases, stored_bytes FROM versions WHERE id = $4 RETURNING id",
                postgres_params()
                    .add(number)
                    .add_bytes("restore of " + std::to_string(source.info.number))
                    .add(stored_at)
                    .add(source.row_id))
            .integer(0, 0);
    const postgres_params rows = postgres_params().add(row_id).add(source.row_id);
    db().run(
        "INSERT INTO categories SELECT $1, position, name, qbgclr, abgclr, qfntclr, afntclr, "
        "parent, qimg, aimg, qfont, afont FROM categories WHERE version_id = $2",
        rows);
    db().run(
        "INSERT INTO elements SELECT $1, position, id, q, a, tm_t_rpt, stm_t_rpt, ctgr, l_ivl, "
        "rl_l_ivl, ivl, rp, gr, sstick, hstick, q_crc, a_crc, fields_crc FROM elements "
        "WHERE version_id = $2",
        rows);
    db().run(
        "INSERT INTO queue_entries SELECT $1, position, ctgr, q, a, q_crc, a_crc "
        "FROM queue_entries WHERE version_id = $2",
        rows);
  }

  void drop_old_versions(std::int64_t account_id, std::int64_t current) {
    const postgres_result r = db().run(
        "SELECT seq, stored_bytes FROM versions WHERE account_id = $1 AND seq <= $2 "
        "ORDER BY seq DESC",
        postgres_params().add(account_id).add(current));
    std::vector<std::pair<std::int64_t, std::int64_t>> sizes;
    for (int i = 0; i < r.rows(); ++i) sizes.emplace_back(r.integer(i, 0), r.integer(i, 1));
    db().run("DELETE FROM versions WHERE account_id = $1 AND seq < $2",
             postgres_params().add(account_id).add(oldest_kept_version(current, sizes, options_)));
  }

  std::string conninfo_;
  store_options options_;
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
