// A server that goes away: between two syncs, and in the middle of a
// transfer, in both directions.
#include <gtest/gtest.h>
#include <signal.h>

#include "sync/sync_engine.h"
#include "sync/transport.h"
#include "tests/e2e/device_fixture.h"
#include "tests/e2e/relay.h"
#include "tests/server/device_database.h"
#include "tests/server/sample_database.h"

namespace mnemara::e2e {
namespace {

using server::testing::same_content;
using server::testing::sample_database;

class server_faults_test : public device_fixture {};

TEST_F(server_faults_test, RestartBetweenTwoSyncsIsMetWithANewConnection) {
  use_device("A", sample_database());
  ASSERT_EQ(sync(SYNC_AUTO), SYNC_UPLOADED);
  const std::uint16_t port = server.port();
  server.stop(SIGTERM);
  server.start(port);
  review_first_element();
  EXPECT_EQ(sync(SYNC_AUTO), SYNC_UPLOADED) << server.log();
  await_versions(2);
  EXPECT_EQ(version_count(), 2);
}

struct cut_case {
  const char* name;
  bool download;
  // Bytes from the server before the cut: the challenge, the verdict and the
  // server state take 22, the decision byte one more.
  std::size_t cut_after;
};

void PrintTo(const cut_case& c, std::ostream* os) { *os << c.name; }

class killed_in_transfer : public device_fixture, public ::testing::WithParamInterface<cut_case> {};

// Device "old" holds the first version; device "big" then adds 2,000 elements
// with large texts. The cut falls into the download of the large version to
// "old" (300 kB into its 1.3 MB), or into the upload from "big" (into the
// stream of the server's 2,000 requests, while the device answers them).
TEST_P(killed_in_transfer, LeavesBothDatabasesAsTheyWere) {
  const cut_case& cut = GetParam();
  use_device("old", sample_database());
  ASSERT_EQ(sync(SYNC_AUTO), SYNC_UPLOADED);
  await_versions(1);
  use_device("big", large_database(2000, 400));
  if (cut.download) {
    ASSERT_EQ(sync(SYNC_EXPORT_OVERWRITE), SYNC_OK) << server.log();
    await_versions(2);
    use_device("old");
  }

  const learning_database device_before = device_content();
  const learning_database server_before = server_content();
  const std::int64_t versions_before = version_count();
  relay plug(server.port());
  plug.trip_after(cut.cut_after, [this] { server.stop(SIGKILL); });
  EXPECT_EQ(sync(cut.download ? SYNC_AUTO : SYNC_EXPORT, plug.address()), SYNC_ERR_BROKEN);
  EXPECT_TRUE(plug.tripped());

  EXPECT_TRUE(same_content(device_content(), device_before));
  server.start();
  EXPECT_EQ(version_count(), versions_before);
  EXPECT_EQ(server_content(), server_before);
}

INSTANTIATE_TEST_SUITE_P(cuts, killed_in_transfer,
                         ::testing::Values(cut_case{"download", true, 300'000},
                                           cut_case{"upload", false, 22 + 1000}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mnemara::e2e
