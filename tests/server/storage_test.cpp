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

TEST_F(storage_test, VersionComesBackByteForByte) {
  const learning_database db = sample_database();
  ASSERT_EQ(store_next(db, 0), 1);
  EXPECT_EQ(store->load_version(alice, 1, budget), db);
  // Another connection sees the committed version too.
  EXPECT_EQ(open_sqlite_store(path)->load_version(alice, 1, budget), db);
}

TEST_F(storage_test, SummariesOfStoredVersionsMatchTheirContent) {
  const learning_database first = sample_database();
  learning_database second = first;
  second.elements.pop_back();
  second.queue[0].ctgr = 0;
  store_next(first, 0);
  store_next(second, 1);
  const std::optional<version_summary> older = store->load_summary(alice, 1, budget);
  const std::optional<version_summary> current = store->load_summary(alice, 2, budget);
  ASSERT_TRUE(older && current);
  EXPECT_TRUE(same_content(older->summary, summarize(first)));
  EXPECT_TRUE(same_content(current->summary, summarize(second)));
  EXPECT_EQ(current->stored_at, 2'000'000'001);
  EXPECT_EQ(current->time_of_start, testing::sample_start);
  EXPECT_FALSE(store->load_summary(alice, 3, budget));
}

TEST_F(storage_test, KeepsTheReplacedVersionsUpToTheLimit) {
  learning_database db = sample_database();
  for (std::int64_t n = 0; n < 5; ++n) {
    db.elements[0].q = "version " + std::to_string(n + 1);
    ASSERT_EQ(store_next(db, n), n + 1);
  }
  const std::vector<version_info> versions = store->versions(alice);
  ASSERT_EQ(versions.size(), 3u);  // the current one and two kept
  EXPECT_EQ(versions.front().number, 3);
  EXPECT_EQ(versions.back().number, 5);
  EXPECT_EQ(versions.back().elements, 3u);
  EXPECT_EQ(versions.back().queue_entries, 2u);
  EXPECT_FALSE(store->load_version(alice, 2, budget));
}

TEST(storage, VersionsBeyondTheAccountsBytesGoOldestFirstNeverTheCurrentOne) {
  mnemara::testing::temp_dir dir;
  const std::string path = dir.file("accounts.sqlite");
  prepare_sqlite_store(path);
  // Room for about three versions of 10 elements of 1,000 bytes of text.
  const auto store = open_sqlite_store(path, {.kept_versions = 10, .max_stored_bytes = 40'000});
  store->add_account("alice", "secret");
  const std::int64_t alice = store->find_account("alice")->id;
  learning_database db = sample_database();
  for (std::uint32_t i = 0; i < 10; ++i)
    db.elements.push_back(sample_element(100 + i, std::string(500, 'q'), std::string(500, 'a')));
  for (std::int64_t n = 0; n < 5; ++n) {
    db.elements[0].q = "version " + std::to_string(n + 1);
    ASSERT_EQ(store->store_version(alice, db, "autosync", n, n), n + 1);
  }
  std::vector<version_info> versions = store->versions(alice);
  ASSERT_EQ(versions.size(), 3u);
  EXPECT_EQ(versions.front().number, 3);
  EXPECT_GT(versions.back().stored_bytes, 10'000);

  for (std::uint32_t i = 0; i < 50; ++i)
    db.elements.push_back(sample_element(200 + i, std::string(500, 'q'), std::string(500, 'a')));
  ASSERT_EQ(store->store_version(alice, db, "autosync", 5, 5), 6);
  versions = store->versions(alice);
  ASSERT_EQ(versions.size(), 1u);  // over the limit alone, and still kept
  EXPECT_EQ(versions.back().number, 6);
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
      sqlite3_exec(older, "ALTER TABLE versions DROP COLUMN stored_bytes; PRAGMA user_version = 1",
                   nullptr, nullptr, nullptr),
      SQLITE_OK);
  sqlite3_close(older);

  prepare_sqlite_store(path);
  const auto store = open_sqlite_store(path);
  EXPECT_EQ(store->versions(alice).back().stored_bytes, stored_bytes);
  memory_budget budget{std::size_t{1} << 30};
  EXPECT_EQ(store->load_version(alice, 1, budget), sample_database());
}

TEST_F(storage_test, StaleBaseStoresNothing) {
  store_next(sample_database(), 0);
  learning_database other = sample_database();
  other.elements.clear();
  EXPECT_EQ(store_next(other, 0), -1);
  EXPECT_EQ(store->versions(alice).size(), 1u);
  EXPECT_EQ(store->load_version(alice, 1, budget), sample_database());
}

TEST_F(storage_test, RestoreCopiesAnEarlierVersionAndKeepsTheOneItReplaces) {
  learning_database first = sample_database();
  learning_database second = first;
  second.elements = {sample_element(7, "overwritten", "by another database")};
  store_next(first, 0);
  store_next(second, 1);

  EXPECT_EQ(store->restore_version(alice, std::nullopt, 2'100'000'000), 3);
  EXPECT_EQ(store->load_version(alice, 3, budget), first);
  EXPECT_EQ(store->versions(alice).back().origin, "restore of 1");
  EXPECT_EQ(store->load_version(alice, 2, budget), second);

  EXPECT_EQ(store->restore_version(alice, 2, 2'100'000'001), 4);
  EXPECT_EQ(store->load_version(alice, 4, budget), second);
  EXPECT_FALSE(store->restore_version(alice, 99, 2'100'000'002));
}

TEST_F(storage_test, RestoreNeedsAnEarlierVersion) {
  EXPECT_FALSE(store->restore_version(alice, std::nullopt, 1));
  store_next(sample_database(), 0);
  EXPECT_FALSE(store->restore_version(alice, std::nullopt, 1));
}

TEST_F(storage_test, AccountsAreAddedOnceReKeyedAndRemovedWithTheirVersions) {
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
  EXPECT_EQ(store->account_names(), std::vector<std::string>{"alice"});
}

}  // namespace
}  // namespace mnemara::server
