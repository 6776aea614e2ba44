// What only an SQLite file has; what every storage does is in
// store_table_test.cpp.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include "server/account_store.h"
#include "server/server_log.h"
#include "tests/server/sample_database.h"
#include "tests/support/temp_dir.h"

namespace mnemara::server {
namespace {

using testing::sample_database;
using testing::sample_element;

class storage_test : public ::testing::Test {
 protected:
  storage_test() {
    EXPECT_TRUE(store->add_account("alice", "secret"));
    alice = store->find_account("alice")->id;
  }

  std::int64_t store_next(const learning_database& db, std::int64_t replaces) {
    return store->store_version(alice, db, "autosync", replaces, 2'000'000'000 + replaces)
        .value_or(-1);
  }

  static std::string prepared(const std::string& path) {
    prepare_sqlite_store(path);
    return path;
  }

  mnemara::testing::temp_dir dir;
  std::string path = prepared(dir.file("accounts.sqlite"));
  std::unique_ptr<account_store> store =
      open_sqlite_store(path, {.kept_versions = 2, .max_stored_bytes = 0});
  memory_budget budget{std::size_t{1} << 30};
  std::int64_t alice = 0;
};

TEST_F(storage_test, FileIsOwnerOnlyAndInWalMode) {
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  store_next(sample_database(), 0);
  EXPECT_TRUE(dir.exists("accounts.sqlite-wal"));
}

TEST(storage, AnExistingFileOthersCanReadIsNarrowedWithItsCompanionsAndSaysSo) {
  const mnemara::testing::temp_dir dir;
  const std::string path = dir.file("accounts.sqlite");
  for (const char* suffix : {"", "-wal", "-shm"}) {
    dir.write(std::string("accounts.sqlite") + suffix, "");
    ::chmod((path + suffix).c_str(), 0644);
  }
  std::string log;
  set_server_log_sink([&log](std::string_view line) { log += line; });
  prepare_sqlite_store(path);
  set_server_log_sink({});
  for (const char* suffix : {"", "-wal", "-shm"}) {
    struct stat info {};
    if (::stat((path + suffix).c_str(), &info) != 0) continue;  // SQLite may remove an empty one
    EXPECT_EQ(info.st_mode & 0777, 0600u) << suffix;
  }
  EXPECT_NE(log.find(path + " was readable by others (mode 0644); narrowed to 0600"),
            std::string::npos)
      << log;
}

TEST(storage, ADatabaseOfTheFirstSchemaIsBroughtUpToDateOnceAtStart) {
  mnemara::testing::temp_dir dir;
  const std::string path = dir.file("accounts.sqlite");
  prepare_sqlite_store(path);
  std::int64_t alice = 0;
  std::int64_t stored_bytes = 0;
  {
    const auto store = open_sqlite_store(path);
    store->add_account("alice", "secret");
    alice = store->find_account("alice")->id;
    store->store_version(alice, sample_database(), "autosync", 0, 1);
    stored_bytes = store->versions(alice).back().stored_bytes;
  }
  sqlite3* older = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &older), SQLITE_OK);
  ASSERT_EQ(
      sqlite3_exec(older,
                   "ALTER TABLE versions DROP COLUMN stored_bytes; DROP TABLE schema_version; "
                   "PRAGMA user_version = 1",
                   nullptr, nullptr, nullptr),
      SQLITE_OK);
  sqlite3_close(older);

  prepare_sqlite_store(path);
  const auto store = open_sqlite_store(path);
  EXPECT_EQ(store->versions(alice).back().stored_bytes, stored_bytes);
  memory_budget budget{std::size_t{1} << 30};
  EXPECT_EQ(store->load_version(alice, 1, budget), sample_database());
}

}  // namespace
}  // namespace mnemara::server
