// mnemara-syncd on a database that stops answering: a table locked by
// someone else. The server keeps its threads and database connections
// bounded, devices get a broken connection in time, and it serves again
// once the lock goes.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <signal.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "sync/sync_engine.h"
#include "tests/e2e/device_fixture.h"
#include "tests/server/postgres_database.h"
#include "tests/server/raw_client.h"
#include "tests/server/sample_database.h"

namespace mnemara::e2e {
namespace {

using namespace std::chrono_literals;
using server::testing::raw_client;

int thread_count(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.starts_with("Threads:")) return std::stoi(line.substr(8));
  return 0;
}

// A connection of the test's own, holding the accounts table locked until
// it commits.
class table_lock {
 public:
  explicit table_lock(const std::string& conninfo) : conn_(PQconnectdb(conninfo.c_str())) {
    run("BEGIN");
    run("LOCK TABLE accounts IN ACCESS EXCLUSIVE MODE");
  }
  ~table_lock() { PQfinish(conn_); }
  void release() { run("COMMIT"); }

  // The mnemara-syncd backends on the test's database.
  int server_backends() {
    // Inside the transaction the statistics are a snapshot: take a new one.
    PGresult* r = PQexec(conn_,
                         "SELECT pg_stat_clear_snapshot(); "
                         "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                         "AND application_name = 'mnemara-syncd'");
    const int count = PQresultStatus(r) == PGRES_TUPLES_OK ? std::stoi(PQgetvalue(r, 0, 0)) : -1;
    PQclear(r);
    return count;
  }

 private:
  void run(const char* sql) {
    PGresult* r = PQexec(conn_, sql);
    EXPECT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQerrorMessage(conn_);
    PQclear(r);
  }

  PGconn* conn_;
};

// Logs in from `source`; true when the verdict came. A server without
// room closes before the challenge.
bool logged_in(std::uint16_t port, const char* source = "127.0.0.1") {
  raw_client device(port, source);
  const std::string challenge = device.read(4);
  if (challenge.size() != 4) return false;
  device.answer(challenge, "alice", "secret");
  return device.read(6) == "OK 200";
}

TEST(stalled_database, ALockedAccountsTableNeitherGathersThreadsNorConnections) {
  const auto postgres = mnemara::testing::postgres_database::create();
  if (!postgres) GTEST_SKIP() << mnemara::testing::no_test_postgres;
  syncd_process server(postgres->conninfo());
  constexpr int database_connections = 4;
  server.start(0,
               {"--db-timeout", "2", "--max-db-connections", std::to_string(database_connections)});
  table_lock lock(postgres->conninfo());

  // 120 devices from 8 addresses try to log in at once.
  std::atomic<int> answered = 0, accepted = 0;
  std::vector<std::thread> devices;
  for (int i = 0; i < 120; ++i) {
    devices.emplace_back([&, i] {
      const std::string source = "127.0.0." + std::to_string(2 + i % 8);
      if (logged_in(server.port(), source.c_str())) ++accepted;
      ++answered;
    });
  }
  int most_threads = 0, most_backends = 0;
  while (answered < 120) {
    most_threads = std::max(most_threads, thread_count(server.pid()));
    most_backends = std::max(most_backends, lock.server_backends());
    std::this_thread::sleep_for(10ms);
  }
  for (std::thread& device : devices) device.join();

  EXPECT_EQ(accepted, 0);
  EXPECT_GT(most_backends, 0);
  EXPECT_LE(most_backends, database_connections);
  // A connection still has a thread of its own until it logged in, and one
  // dropped from the login pool keeps it while it waits for the database:
  // at most one per device, the main thread and a few not joined yet.
  // (Capping the dropped ones let a flood of silent sockets on a busy
  // machine keep a real device out.)
  EXPECT_LE(most_threads, 120 + 8) << server.log();

  lock.release();
  bool served = false;
  for (int attempt = 0; attempt < 60 && !served; ++attempt) served = logged_in(server.port());
  EXPECT_TRUE(served) << server.log();
}

// SQLite: a writer in another process holds the write lock past the
// server's wait. The upload is not stored (the device, which gets no
// acknowledgement, sends it again at its next sync), its thread is free
// again, and the next sync stores once the lock is gone.
class stalled_sqlite : public device_fixture {};

TEST_F(stalled_sqlite, AnUploadWaitsForTheWriteLockNoLongerThanTheDatabaseTimeout) {
  server.stop(SIGTERM);
  server.start(server.port(), {"--db-timeout", "1"});
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open(server.db_path().c_str(), &holder), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  use_device("A", server::testing::sample_database());
  EXPECT_EQ(sync(SYNC_AUTO), SYNC_UPLOADED);
  const auto gave_up = [&] {
    return server.log().find("did not answer in time") != std::string::npos;
  };
  for (int i = 0; i < 600 && !gave_up(); ++i) std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(gave_up()) << server.log();
  EXPECT_EQ(version_count(), 0);

  sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(holder);
  EXPECT_EQ(sync(SYNC_AUTO), SYNC_UPLOADED) << server.log();
  await_versions(1);
}

}  // namespace
}  // namespace mnemara::e2e
