// Two mnemara-syncd processes on one PostgreSQL database, as behind a load
// balancer: what only fails with two servers.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <thread>
#include <vector>

#include "sync/sync_engine.h"
#include "tests/e2e/device_fixture.h"
#include "tests/e2e/relay.h"
#include "tests/server/device_database.h"
#include "tests/server/postgres_database.h"
#include "tests/server/raw_client.h"
#include "tests/server/sample_database.h"

namespace mnemara::e2e {
namespace {

using server::testing::raw_client;
using server::testing::same_content;
using server::testing::sample_database;
using namespace std::chrono_literals;

// Made before the fixture's first server, which runs on it.
struct postgres_holder {
  std::unique_ptr<mnemara::testing::postgres_database> postgres =
      mnemara::testing::postgres_database::create();
  std::string location() const { return postgres ? postgres->conninfo() : std::string(); }
};

class two_servers : public postgres_holder, public device_fixture {
 protected:
  two_servers() : device_fixture(location()) {}

  void SetUp() override {
    if (!postgres) GTEST_SKIP() << mnemara::testing::no_test_postgres;
    second.start();
  }

  // `server` (the fixture's) is the first.
  syncd_process second{location(), false};
};

TEST_F(two_servers, ADeviceExportsThroughOneAndAnotherImportsThroughTheOther) {
  use_device("A", sample_database());
  ASSERT_EQ(sync(SYNC_AUTO, server.address()), SYNC_UPLOADED) << server.log();
  await_versions(1);
  use_device("B", new_installation());
  ASSERT_EQ(sync(SYNC_AUTO, second.address()), SYNC_DOWNLOADED) << second.log();
  EXPECT_TRUE(same_content(device_content(), sample_database()));

  // And back: a review on B, through the second, reaches A through the first.
  review_first_element();
  ASSERT_EQ(sync(SYNC_AUTO, second.address()), SYNC_UPLOADED) << second.log();
  await_versions(2);
  const learning_database reviewed = device_content();
  use_device("A");
  EXPECT_EQ(sync(SYNC_AUTO, server.address()), SYNC_DOWNLOADED) << server.log();
  EXPECT_TRUE(same_content(device_content(), reviewed));
}

// Devices behind one address (a home's or an office's router) log in at
// the same moment through both servers, five times: logins in flight wait
// for one another's outcome, none is turned away.
TEST_F(two_servers, TwelveDevicesBehindOneAddressLoggingInAtOnceAllGetThrough) {
  constexpr int devices = 12;
  std::atomic<int> accepted = 0;
  std::barrier all_challenged(devices);
  std::vector<std::thread> threads;
  for (int d = 0; d < devices; ++d) {
    const std::uint16_t port = d % 2 ? server.port() : second.port();
    threads.emplace_back([port, &accepted, &all_challenged] {
      for (int i = 0; i < 5; ++i) {
        raw_client device(port);
        const std::string challenge = device.read(4);
        all_challenged.arrive_and_wait();
        device.answer(challenge, "alice", "secret");
        if (device.read(6) == "OK 200") ++accepted;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(accepted, devices * 5) << server.log() << second.log();
}

// A sync of alice holds her lock on the first server while a device of hers
// syncs through the second: that one waits for the first to end, and then
// stores on the version the first left.
TEST_F(two_servers, ASyncThroughTheOtherServerWaitsForTheAccountsSyncHere) {
  use_device("A", sample_database());
  ASSERT_EQ(sync(SYNC_AUTO, server.address()), SYNC_UPLOADED);
  await_versions(1);

  auto holder = std::make_unique<raw_client>(server.port());
  holder->log_in("alice", "secret");
  ASSERT_EQ(holder->read(6), "OK 200") << server.log();
  // The first server takes the account's lock at the header.
  const std::string first_holds_the_lock =
      "DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_locks WHERE locktype = 'advisory' AND granted "
      "AND database = (SELECT oid FROM pg_database WHERE datname = current_database())) "
      "THEN RAISE EXCEPTION 'not yet'; END IF; END $$";
  for (int i = 0; i < 6000 && !postgres->run(first_holds_the_lock); ++i)
    std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(postgres->run(first_holds_the_lock));
  std::chrono::steady_clock::time_point released;
  std::thread release([&holder, &released] {
    std::this_thread::sleep_for(1500ms);
    released = std::chrono::steady_clock::now();
    holder.reset();  // the first server's sync ends with its connection
  });
  review_first_element();
  const int result = sync(SYNC_AUTO, second.address());
  const auto finished = std::chrono::steady_clock::now();
  release.join();

  EXPECT_EQ(result, SYNC_UPLOADED) << second.log();
  EXPECT_GE(finished, released) << "the second server did not wait";
  await_versions(2);
  EXPECT_EQ(version_count(), 2);
  EXPECT_TRUE(same_content(server_content(), device_content()));
}

// The first server dies in the middle of an upload: nothing of it is
// stored, and the second serves the account on as if nothing happened.
TEST_F(two_servers, AServerKilledInAnUploadLeavesTheDatabaseAndTheOtherServerAsTheyWere) {
  use_device("old", sample_database());
  ASSERT_EQ(sync(SYNC_AUTO, server.address()), SYNC_UPLOADED);
  await_versions(1);
  const learning_database stored_before = server_content();

  use_device("big", large_database(2000, 400));
  relay plug(server.port());
  plug.trip_after(22 + 1000, [this] { server.stop(SIGKILL); });
  EXPECT_EQ(sync(SYNC_EXPORT, plug.address()), SYNC_ERR_BROKEN);
  EXPECT_TRUE(plug.tripped());
  EXPECT_EQ(version_count(), 1);
  EXPECT_EQ(server_content(), stored_before);

  // The killed server's lock went with its connection: no wait here.
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(sync(SYNC_EXPORT, second.address()), SYNC_OK) << second.log();
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
  await_versions(2);
  EXPECT_TRUE(same_content(server_content(), device_content()));
}

}  // namespace
}  // namespace mnemara::e2e
