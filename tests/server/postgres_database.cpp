/*
 * Gives each test its own PostgreSQL database. create reads the server's connection string from
 * MNEMARA_TEST_POSTGRES and makes a database named for this process and call; the destructor drops
 * it, and run sends one statement to it.
 */
#include "tests/server/postgres_database.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

namespace mnemara::testing {
namespace {

// Each statement gets a fresh connection that is closed again afterwards. A failed connection or
// statement is reported as a non-fatal test failure and yields false.
bool run_on(const std::string& conninfo, const std::string& sql) {
  PGconn* conn = PQconnectdb(conninfo.c_str());
  bool ok = PQstatus(conn) == CONNECTION_OK;
  if (ok) {
    PGresult* result = PQexec(conn, sql.c_str());
    ok = PQresultStatus(result) == PGRES_COMMAND_OK || PQresultStatus(result) == PGRES_TUPLES_OK;
    if (!ok) ADD_FAILURE() << sql << ": " << PQresultErrorMessage(result);
    PQclear(result);
  } else {
    ADD_FAILURE() << PQerrorMessage(conn);
  }
  PQfinish(conn);
  return ok;
}

std::string unique_name() {
  static std::atomic<int> count{0};
  // The process id plus a per-process counter keeps names apart across parallel test processes and
  // threads, e.g. mnemara_test_4242_1 then mnemara_test_4242_2.
  return "mnemara_test_" + std::to_string(::getpid()) + "_" + std::to_string(++count);
}

}  // namespace

std::unique_ptr<postgres_database> postgres_database::create() {
  const char* server = std::getenv("MNEMARA_TEST_POSTGRES");
  if (!server || !*server) return nullptr;
  std::unique_ptr<postgres_database> made(new postgres_database(server, unique_name()));
  // Returning null here destroys made, so its destructor still attempts the DROP.
  if (!run_on(made->server_, "CREATE DATABASE " + made->name_)) return nullptr;
  return made;
}

postgres_database::postgres_database(std::string server, std::string name)
    : server_(std::move(server)), name_(std::move(name)), conninfo_(server_ + " dbname=" + name_) {}

postgres_database::~postgres_database() {
  run_on(server_, "DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
}

bool postgres_database::run(const std::string& sql) const { return run_on(conninfo_, sql); }

}  // namespace mnemara::testing
