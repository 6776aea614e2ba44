// mnemara-syncd migrate, from an SQLite file into PostgreSQL and back, and
// the account commands on PostgreSQL.
#include <gtest/gtest.h>

#include "server/learning_database.h"
#include "server/store_location.h"
#include "tests/e2e/syncd_process.h"
#include "tests/server/postgres_database.h"
#include "tests/server/sample_database.h"
#include "tests/support/temp_dir.h"

namespace mnemara::e2e {
namespace {

using server::learning_database;
using server::testing::sample_database;
using server::testing::sample_element;

// Runs the built mnemara-syncd with `args`, passing `input` to run_program.
program_result syncd(const std::vector<std::string>& args, const std::string& input = {}) {
  std::vector<std::string> command = {built_program("server/mnemara-syncd")};
  command.insert(command.end(), args.begin(), args.end());
  return run_program(command, input);
}

// Everything of every account that a migration must carry: key, and each
// version's content, origin and time.
void expect_same_accounts(const std::string& a, const std::string& b) {
  const auto left = server::open_store(a);
  const auto right = server::open_store(b);
  // Both stores must list the same names in the same order; accounts are then paired by name,
  // since their ids may differ between stores.
  ASSERT_EQ(left->account_names(), right->account_names());
  // A budget of 2^30 bytes (1 GiB) for each load.
  server::memory_budget budget{std::size_t{1} << 30};
  for (const std::string& name : left->account_names()) {
    SCOPED_TRACE(name);
    const auto l = left->find_account(name).value();
    const auto r = right->find_account(name).value();
    EXPECT_EQ(l.key, r.key);
    const auto lv = left->versions(l.id);
    const auto rv = right->versions(r.id);
    ASSERT_EQ(lv.size(), rv.size());
    // Versions are paired by their position in each list, and each side's content is loaded by its
    // own version number, so the order must survive the migration.
    for (std::size_t i = 0; i < lv.size(); ++i) {
      EXPECT_EQ(lv[i].origin, rv[i].origin);
      EXPECT_EQ(lv[i].stored_at, rv[i].stored_at);
      EXPECT_EQ(left->load_version(l.id, lv[i].number, budget),
                right->load_version(r.id, rv[i].number, budget));
    }
  }
}

class migrate_test : public ::testing::Test {
 protected:
  void SetUp() override {
    postgres = mnemara::testing::postgres_database::create();
    // create returns null when no test PostgreSQL is available; the test is then skipped with that
    // message.
    if (!postgres) GTEST_SKIP() << mnemara::testing::no_test_postgres;
    server::prepare_store(source);
    const auto store = server::open_store(source);
    store->add_account("alice", "secret");
    // An account without versions must be carried too.
    store->add_account("bob", "bobs key");  // no version yet
    const std::int64_t alice = store->find_account("alice")->id;
    learning_database db = sample_database();
    // Version 1 comes from an export; version 2 adds an element 100 s later via autosync;
    // restoring version 1 at 200 s stores a third version.
    store->store_version(alice, db, "export", 0, 1'700'000'000);
    db.elements.push_back(sample_element(42, "added", "later"));
    store->store_version(alice, db, "autosync", 1, 1'700'000'100);
    store->restore_version(alice, 1, 1'700'000'200);
  }

  mnemara::testing::temp_dir dir;
  std::string source = dir.file("accounts.sqlite");
  std::unique_ptr<mnemara::testing::postgres_database> postgres;
};

TEST_F(migrate_test, ARoundTripThroughPostgresKeepsEveryAccountAndVersion) {
  const program_result there = syncd({"migrate", "--from", source, "--to", postgres->conninfo()});
  ASSERT_EQ(there.exit_code, 0) << there.out;
  // Three versions: the two stored ones plus the one the restore made.
  EXPECT_NE(there.out.find("copied account alice with 3 versions"), std::string::npos);
  expect_same_accounts(source, postgres->conninfo());

  const std::string back = dir.file("back.sqlite");
  // Back into a new SQLite file, compared with the original source, so the round trip as a whole
  // loses nothing.
  ASSERT_EQ(syncd({"migrate", "--from", postgres->conninfo(), "--to", back}).exit_code, 0);
  expect_same_accounts(source, back);

  // The account commands work on PostgreSQL as on a file.
  const std::string db = postgres->conninfo();
  // The new account's key is given on standard input.
  EXPECT_EQ(syncd({"account", "add", "carol", "--db", db}, "her key\n").exit_code, 0);
  EXPECT_NE(syncd({"account", "list", "--db", db}).out.find("carol"), std::string::npos);
  EXPECT_EQ(syncd({"account", "restore", "alice", "--db", db}).exit_code, 0);
  // The restore adds a fourth version, as it does on an SQLite file.
  EXPECT_NE(syncd({"account", "history", "alice", "--db", db}).out.find("version 4"),
            std::string::npos);
}

TEST_F(migrate_test, ATargetHoldingOneOfTheAccountsGetsNothing) {
  // The target already holds a bob, with a different key from the source's.
  server::prepare_store(postgres->conninfo());
  server::open_store(postgres->conninfo())->add_account("bob", "other key");
  const program_result refused = syncd({"migrate", "--from", source, "--to", postgres->conninfo()});
  EXPECT_EQ(refused.exit_code, 1);
  // One clashing account means nothing is copied: alice is absent and only the existing bob
  // remains.
  EXPECT_EQ(server::open_store(postgres->conninfo())->account_names(),
            std::vector<std::string>{"bob"});

  // A missing source fails with 1, and the migration does not create that file as a side effect.
  EXPECT_EQ(syncd({"migrate", "--from", dir.file("missing.sqlite"), "--to", postgres->conninfo()})
                .exit_code,
            1);
  EXPECT_FALSE(dir.exists("missing.sqlite"));
  // Without --to the exit code is 2, distinct from the 1 of a failed migration.
  EXPECT_EQ(syncd({"migrate", "--from", source}).exit_code, 2);
}

}  // namespace
}  // namespace mnemara::e2e
