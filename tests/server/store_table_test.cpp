// The same cases against every kind of storage: an SQLite file and a
// PostgreSQL database must behave alike.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "server/account_store.h"
#include "server/schema_version.h"
#include "server/store_location.h"
#include "tests/server/postgres_database.h"
#include "tests/server/sample_database.h"
#include "tests/support/temp_dir.h"

namespace mnemara::server {
namespace {

using testing::sample_database;
using testing::sample_element;

enum class backend { sqlite, postgres };

std::string name_of(const ::testing::TestParamInfo<backend>& info) {
  return info.param == backend::sqlite ? "sqlite" : "postgres";
}

bool run_sqlite(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  const bool ok = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
                  sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return ok;
}

class store_table : public ::testing::TestWithParam<backend> {
 protected:
  void SetUp() override {
    if (GetParam() == backend::postgres) {
      postgres = mnemara::testing::postgres_database::create();
      if (!postgres) GTEST_SKIP() << mnemara::testing::no_test_postgres;
      location = postgres->conninfo();
    } else {
      location = dir.file("accounts.sqlite");
    }
    prepare_store(location);
    store = open({.kept_versions = 2, .max_stored_bytes = 0});
    ASSERT_TRUE(store->add_account("alice", "secret"));
    alice = store->find_account("alice")->id;
  }

  std::unique_ptr<account_store> open(const store_options& options = {}) const {
    return open_store(location, options);
  }

  // A statement on the storage itself, beside the store.
  bool run_sql(const std::string& sql) const {
    return postgres ? postgres->run(sql) : run_sqlite(location, sql);
  }

  std::int64_t store_next(const learning_database& db, std::int64_t replaces) {
    return store->store_version(alice, db, "autosync", replaces, 2'000'000'000 + replaces)
        .value_or(-1);
  }

  mnemara::testing::temp_dir dir;
  std::unique_ptr<mnemara::testing::postgres_database> postgres;
  std::string location;
  std::unique_ptr<account_store> store;
  memory_budget budget{std::size_t{1} << 30};
  std::int64_t alice = 0;
};

INSTANTIATE_TEST_SUITE_P(both, store_table, ::testing::Values(backend::sqlite, backend::postgres),
                         name_of);

TEST_P(store_table, VersionAndItsSummaryComeBackByteForByteOnAnyConnection) {
  learning_database first = sample_database();
  // Bytes in no encoding, a zero byte inside: texts are stored as sent.
  first.elements[0].q = std::string("\xff\xfe zero\0byte", 12);
  first.user_cases = std::string(user_case_bytes, '\0');
  learning_database second = first;
  second.elements.pop_back();
  second.queue[0].ctgr = 0;
  ASSERT_EQ(store_next(first, 0), 1);
  ASSERT_EQ(store_next(second, 1), 2);

  const std::unique_ptr<account_store> other = open();
  EXPECT_EQ(other->load_version(alice, 1, budget), first);
  EXPECT_EQ(other->load_version(alice, 2, budget), second);
  const std::optional<version_summary> current = other->load_summary(alice, 2, budget);
  ASSERT_TRUE(current);
  EXPECT_TRUE(same_content(current->summary, summarize(second)));
  EXPECT_EQ(current->stored_at, 2'000'000'001);
  EXPECT_EQ(current->time_of_start, testing::sample_start);
  EXPECT_FALSE(other->load_summary(alice, 3, budget));
  EXPECT_FALSE(other->load_version(alice, 3, budget));
}

TEST_P(store_table, ALoadOverTheMemoryCapEndsTheLoad) {
  learning_database db = sample_database();
  db.elements.push_back(sample_element(99, std::string(100'000, 'q'), "a"));
  store_next(db, 0);
  memory_budget small{50'000};
  EXPECT_THROW(store->load_version(alice, 1, small), memory_cap_error);
  // The connection serves on.
  EXPECT_EQ(store->load_version(alice, 1, budget), db);
}

TEST_P(store_table, KeepsReplacedVersionsWithinTheCountAndTheBytesNeverDroppingTheCurrent) {
  learning_database db = sample_database();
  for (std::int64_t n = 0; n < 5; ++n) {
    db.elements[0].q = "version " + std::to_string(n + 1);
    ASSERT_EQ(store_next(db, n), n + 1);
  }
  std::vector<version_info> versions = store->versions(alice);
  ASSERT_EQ(versions.size(), 3u);  // the current one and two kept
  EXPECT_EQ(versions.front().number, 3);
  EXPECT_EQ(versions.back().elements, 3u);
  EXPECT_EQ(versions.back().queue_entries, 2u);

  const auto bounded = open({.kept_versions = 10, .max_stored_bytes = 40'000});
  for (std::uint32_t i = 0; i < 50; ++i)
    db.elements.push_back(sample_element(200 + i, std::string(500, 'q'), std::string(500, 'a')));
  ASSERT_EQ(bounded->store_version(alice, db, "autosync", 5, 5), 6);
  versions = bounded->versions(alice);
  ASSERT_EQ(versions.size(), 1u);  // over the limit alone, and still kept
  EXPECT_EQ(versions.back().number, 6);
  EXPECT_GT(versions.back().stored_bytes, 50'000);
}

TEST_P(store_table, OfTwoUploadsOnTheSameBaseOnlyOneIsStored) {
  store_next(sample_database(), 0);
  learning_database other = sample_database();
  other.elements.clear();
  EXPECT_EQ(store_next(other, 0), -1);  // stale base

  // Two connections at once, as two servers would.
  std::vector<std::optional<std::int64_t>> stored(2);
  std::vector<std::thread> writers;
  for (int i = 0; i < 2; ++i)
    writers.emplace_back(
        [&, i] { stored[i] = open()->store_version(alice, other, "autosync", 1, 3); });
  for (std::thread& w : writers) w.join();
  EXPECT_EQ(stored[0].has_value() + stored[1].has_value(), 1);
  EXPECT_EQ(store->versions(alice).back().number, 2);
  EXPECT_EQ(store->load_version(alice, 2, budget), other);
}

TEST_P(store_table, RestoreCopiesAnEarlierVersionAndKeepsTheOneItReplaces) {
  EXPECT_FALSE(store->restore_version(alice, std::nullopt, 1));
  learning_database first = sample_database();
  learning_database second = first;
  second.elements = {sample_element(7, "overwritten", "by another database")};
  store_next(first, 0);
  EXPECT_FALSE(store->restore_version(alice, std::nullopt, 1));
  store_next(second, 1);

  EXPECT_EQ(store->restore_version(alice, std::nullopt, 2'100'000'000), 3);
  EXPECT_EQ(store->load_version(alice, 3, budget), first);
  EXPECT_EQ(store->versions(alice).back().origin, "restore of 1");
  EXPECT_EQ(store->restore_version(alice, 2, 2'100'000'001), 4);
  EXPECT_EQ(store->load_version(alice, 4, budget), second);
  EXPECT_FALSE(store->restore_version(alice, 99, 2'100'000'002));
}

TEST_P(store_table, AccountsAreAddedOnceReKeyedAndRemovedWithTheirVersions) {
  const std::string odd_name("b\xffo\0b", 5);
  EXPECT_TRUE(store->add_account(odd_name, std::string("k\0y", 3)));
  EXPECT_EQ(store->find_account(odd_name)->key, std::string("k\0y", 3));
  EXPECT_FALSE(store->add_account("alice", "other"));
  EXPECT_TRUE(store->set_key("alice", "new key"));
  EXPECT_EQ(store->find_account("alice")->key, "new key");
  EXPECT_FALSE(store->set_key("nobody", "x"));
  store_next(sample_database(), 0);

  EXPECT_TRUE(store->remove_account("alice"));
  EXPECT_FALSE(store->remove_account("alice"));
  EXPECT_FALSE(store->find_account("alice"));
  EXPECT_TRUE(store->versions(alice).empty());
  ASSERT_TRUE(store->add_account("alice", "again"));
  EXPECT_TRUE(store->versions(store->find_account("alice")->id).empty());
  EXPECT_EQ(store->account_names(), (std::vector<std::string>{"alice", odd_name}));
}

TEST_P(store_table, SchemaVersionIsKeptAndANewerOneIsRefused) {
  prepare_store(location);  // again: nothing changes
  EXPECT_EQ(open()->account_names(), std::vector<std::string>{"alice"});
  ASSERT_TRUE(
      run_sql("UPDATE schema_version SET version = " + std::to_string(current_schema_version + 1)));
  EXPECT_THROW(prepare_store(location), store_error);
}

// Another server's sync of the account waits for this one: in one process
// the server's own locks do that, across servers the storage's lock.
TEST_P(store_table, AnAccountsLockKeepsOtherConnectionsOfTheStorageWaiting) {
  ASSERT_TRUE(store->lock_account(alice, std::chrono::milliseconds(100)));
  std::unique_ptr<account_store> other = open();
  const bool shared = GetParam() == backend::postgres;
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(other->lock_account(alice, std::chrono::milliseconds(200)), !shared);
  if (shared) {
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(150));
  }
  // Other accounts are free, and a lock given back is free at once.
  EXPECT_TRUE(other->lock_account(alice + 1, std::chrono::milliseconds(0)));
  store->unlock_account(alice);
  EXPECT_TRUE(other->lock_account(alice, std::chrono::milliseconds(0)));
  // A store that goes away without a word gives its locks back.
  other.reset();
  EXPECT_TRUE(open()->lock_account(alice, std::chrono::milliseconds(2000)));
}

// Failed logins through one server count on the others of the storage, by
// address and by name; a success or a login turned away leaves nothing.
TEST_P(store_table, FailedLoginsCountOnEveryConnectionOfTheStorage) {
  const throttle_limits limits{.failures_per_address = 3, .failures_per_account = 2};
  const bool shared = GetParam() == backend::postgres;
  std::unique_ptr<account_store> other = open();
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(store->reserve_login("10.0.0.1", "alice", limits));
    store->login_succeeded();
  }
  const struct {
    account_store* through;
    const char* address;
    const char* name;
    bool allowed;
  } logins[] = {
      {store.get(), "10.0.0.1", "alice", true},
      {other.get(), "10.0.0.2", "alice", true},
      {other.get(), "10.0.0.3", "alice", !shared},  // alice's second failure was the last
      {store.get(), "10.0.0.3", "bob", true},       // a login turned away is no failure
      {store.get(), "10.0.0.1", "carol", true},
      {other.get(), "10.0.0.1", "", true},  // a message without a name counts its address
      {store.get(), "10.0.0.1", "dave", !shared},
  };
  for (const auto& login : logins) {
    EXPECT_EQ(login.through->reserve_login(login.address, login.name, limits), login.allowed)
        << login.address << " " << login.name;
    login.through->login_failed();
  }
  // Failures older than the window count no more.
  const throttle_limits short_window{
      .failures_per_address = 1, .failures_per_account = 1, .window = std::chrono::seconds(1)};
  EXPECT_TRUE(store->reserve_login("10.9.9.9", "zed", short_window));
  store->login_failed();
  EXPECT_EQ(other->reserve_login("10.9.9.9", "zed", short_window), !shared);
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  EXPECT_TRUE(other->reserve_login("10.9.9.9", "zed", short_window));
}

// Logins in flight are no failures: one beyond them waits for their outcome
// (here on another connection of the storage) and goes on when they succeed.
TEST(postgres_store, ALoginBeyondThoseInFlightWaitsForTheirOutcome) {
  const auto postgres = mnemara::testing::postgres_database::create();
  if (!postgres) GTEST_SKIP() << mnemara::testing::no_test_postgres;
  prepare_store(postgres->conninfo());
  const throttle_limits limits{.failures_per_address = 2, .failures_per_account = 10};
  std::vector<std::unique_ptr<account_store>> in_flight;
  for (int i = 0; i < 2; ++i) {
    in_flight.push_back(open_store(postgres->conninfo(), {}));
    ASSERT_TRUE(in_flight.back()->reserve_login("10.0.0.1", "alice", limits));
  }
  std::atomic<bool> waited = false;
  std::atomic<bool> let_through = false;
  std::thread next([&] {
    const std::unique_ptr<account_store> store = open_store(postgres->conninfo(), {});
    let_through = store->reserve_login("10.0.0.1", "bob", limits);
    if (let_through) store->login_succeeded();
    waited = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(waited) << "turned away or let through while two were in flight";
  for (auto& store : in_flight) store->login_succeeded();
  next.join();
  EXPECT_TRUE(let_through);
  // Two failures fill the address: the next is turned away without a wait.
  for (auto& store : in_flight) {
    ASSERT_TRUE(store->reserve_login("10.0.0.1", "alice", limits));
    store->login_failed();
  }
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(open_store(postgres->conninfo(), {})->reserve_login("10.0.0.1", "bob", limits));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// Servers may run under a role that reads and writes the tables but may
// create nothing: starting on a prepared database only reads its schema.
TEST(postgres_store, AServersRoleNeedsNoRightToCreate) {
  const auto postgres = mnemara::testing::postgres_database::create();
  if (!postgres) GTEST_SKIP() << mnemara::testing::no_test_postgres;
  prepare_store(postgres->conninfo());
  const std::string role = "syncd_" + std::to_string(::getpid());
  ASSERT_TRUE(postgres->run("CREATE ROLE " + role + " LOGIN"));
  ASSERT_TRUE(postgres->run("REVOKE CREATE ON SCHEMA public FROM PUBLIC"));
  ASSERT_TRUE(postgres->run(
      "GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO " + role));
  ASSERT_TRUE(postgres->run("GRANT USAGE ON ALL SEQUENCES IN SCHEMA public TO " + role));
  const std::string as_role = postgres->conninfo() + " user=" + role;
  EXPECT_NO_THROW(prepare_store(as_role));
  {
    std::unique_ptr<account_store> served = open_store(as_role, {});
    ASSERT_TRUE(served->add_account("bob", "key"));
    EXPECT_TRUE(served->reserve_login("10.0.0.1", "bob", {}));
    EXPECT_EQ(served->store_version(served->find_account("bob")->id, sample_database(), "upload", 0,
                                    2'000'000'000),
              1);
  }
  postgres->run("DROP OWNED BY " + role);
  postgres->run("DROP ROLE " + role);
}

// A server's role on a database nobody prepared: the message says what to do.
TEST(postgres_store, AnUnpreparedDatabaseUnderAServersRoleSaysToRunOnceAsTheOwner) {
  const auto postgres = mnemara::testing::postgres_database::create();
  if (!postgres) GTEST_SKIP() << mnemara::testing::no_test_postgres;
  const std::string role = "syncd_" + std::to_string(::getpid());
  ASSERT_TRUE(postgres->run("CREATE ROLE " + role + " LOGIN"));
  ASSERT_TRUE(postgres->run("REVOKE CREATE ON SCHEMA public FROM PUBLIC"));
  try {
    prepare_store(postgres->conninfo() + " user=" + role);
    ADD_FAILURE() << "prepared without the right to create";
  } catch (const store_error& e) {
    EXPECT_NE(std::string(e.what()).find("run mnemara-syncd once as the database's owner"),
              std::string::npos)
        << e.what();
  }
  postgres->run("DROP ROLE " + role);
}

// A server keeps idle connections for the next syncs; one the database
// closed meanwhile (a restart, an administrator) is not handed out again.
TEST(postgres_store, AnIdleConnectionTheDatabaseClosedIsNotUsedAgain) {
  const auto postgres = mnemara::testing::postgres_database::create();
  if (!postgres) GTEST_SKIP() << mnemara::testing::no_test_postgres;
  prepare_store(postgres->conninfo());
  ASSERT_TRUE(open_store(postgres->conninfo(), {})->add_account("alice", "key"));
  ASSERT_TRUE(
      postgres->run("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                    "WHERE datname = current_database() AND pid <> pg_backend_pid()"));
  // Termination is a signal: wait until the backends are gone.
  const std::string others_gone =
      "DO $$ BEGIN IF EXISTS (SELECT 1 FROM pg_stat_activity WHERE datname = current_database() "
      "AND pid <> pg_backend_pid()) THEN RAISE EXCEPTION 'still there'; END IF; END $$";
  for (int i = 0; i < 100 && !postgres->run(others_gone); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(open_store(postgres->conninfo(), {})->find_account("alice"));
}

TEST(store_location, ConnectionStringsArePostgresAndTheirPasswordsNeverShow) {
  const struct {
    const char* db;
    bool postgres;
  } cases[] = {
      {"postgresql://syncd@db.example/mnemara", true},
      {"postgres://db.example", true},
      {"host=/run/postgresql dbname=mnemara", true},
      {" dbname = mnemara", true},
      {"accounts.sqlite", false},
      {"/var/lib/mnemara-syncd/a=b.sqlite", false},
      {"./host=x", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(names_postgres(c.db), c.postgres) << c.db;

  for (const char* secret : {"postgresql://syncd:hunter2@db.example:5433/mnemara",
                             "host=db.example port=5433 password=hunter2 dbname=mnemara"}) {
    const std::string shown = printable_location(secret);
    EXPECT_EQ(shown.find("hunter2"), std::string::npos) << shown;
    EXPECT_NE(shown.find("db.example"), std::string::npos) << shown;
    EXPECT_NE(shown.find("mnemara"), std::string::npos) << shown;
  }
  // Mistyped connection strings are refused, never taken for a file (no
  // folder made) and never shown with their password.
  for (const char* mistyped :
       {"postgresql:/u:hunter2@h/db", "POSTGRESQL://u:hunter2@h/db", "postgresq://u:hunter2@h/db",
        "\"host=h password=hunter2 dbname=db\"", "'password=hunter2 host=/run/postgresql'"}) {
    EXPECT_EQ(printable_location(mistyped).find("hunter2"), std::string::npos) << mistyped;
    try {
      prepare_store(mistyped);
      ADD_FAILURE() << "accepted: " << mistyped;
    } catch (const store_error& e) {
      EXPECT_EQ(std::string(e.what()).find("hunter2"), std::string::npos) << e.what();
    }
    EXPECT_THROW(open_store(mistyped), store_error) << mistyped;
    const std::filesystem::path folder = std::filesystem::path(mistyped).parent_path();
    EXPECT_TRUE(folder.empty() || !std::filesystem::exists(folder)) << mistyped;
  }
  // Even a string libpq cannot read keeps its secret.
  try {
    open_store("host=db.example password hunter2")->account_names();
    ADD_FAILURE() << "an unreadable connection string was accepted";
  } catch (const store_error& e) {
    EXPECT_EQ(std::string(e.what()).find("hunter2"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace mnemara::server
