// Devices syncing through a real mnemara-syncd with the real client library.
#include <gtest/gtest.h>

#include "core/database.h"
#include "sync/sync_engine.h"
#include "tests/e2e/device_fixture.h"
#include "tests/server/device_database.h"
#include "tests/server/sample_database.h"

namespace mnemara::e2e {
namespace {

using server::testing::same_content;
using server::testing::sample_database;

// Each device has its own database, while the server and the account are shared. use_device
// switches which device later sync calls act on.
class autosync_test : public device_fixture {
 protected:
  // Device "A" exported the sample; device "B" imported it.
  void two_devices_in_step() {
    use_device("A", sample_database());
    ASSERT_EQ(sync(SYNC_AUTO), SYNC_UPLOADED) << server.log();
    // Waits until the server has recorded the first version, so device B's sync has something to
    // download.
    await_versions(1);
    use_device("B", new_installation());
    ASSERT_EQ(sync(SYNC_AUTO), SYNC_DOWNLOADED) << server.log();
  }
};

TEST_F(autosync_test, ChangesTravelEachWayAndNoChangeStaysPut) {
  two_devices_in_step();
  EXPECT_TRUE(same_content(device_content(), server_content()));
  EXPECT_EQ(db.time_of_start, sample_database().time_of_start);
  // A second sync with nothing changed on either side must not upload again.
  EXPECT_EQ(sync(SYNC_AUTO), SYNC_ALREADY_SYNCED);

  review_first_element();
  EXPECT_EQ(sync(SYNC_AUTO), SYNC_UPLOADED) << server.log();
  await_versions(2);
  // Kept so device A's download can be compared with exactly what device B held.
  const learning_database on_b = device_content();

  use_device("A");
  EXPECT_EQ(sync(SYNC_AUTO), SYNC_DOWNLOADED) << server.log();
  EXPECT_TRUE(same_content(device_content(), on_b));
  EXPECT_EQ(sync(SYNC_AUTO), SYNC_ALREADY_SYNCED);
  EXPECT_EQ(version_count(), 2);
}

TEST_F(autosync_test, ChangesOnBothSidesAreLeftToTheUser) {
  two_devices_in_step();
  review_first_element();
  ASSERT_EQ(sync(SYNC_AUTO), SYNC_UPLOADED);
  await_versions(2);
  const learning_database uploaded = server_content();

  use_device("A");
  db.element_list->next->q = "edited on A";
  // Without this mark the device would not count as changed.
  mark_modified();
  const learning_database on_a = device_content();
  // Both sides changed, so the sync picks no direction and leaves the local and server copies
  // untouched.
  EXPECT_EQ(sync(SYNC_AUTO), SYNC_NO_DIRECTION) << server.log();
  EXPECT_TRUE(same_content(device_content(), on_a));
  EXPECT_EQ(server_content(), uploaded);
}

TEST_F(autosync_test, ClockHalfAnHourOffIsRefused) {
  use_device("A", sample_database());
  // Offsets of 31 minutes either way are refused and 29 minutes is accepted, so the limit lies
  // between the two.
  set_clock_error(31 * 60);
  EXPECT_EQ(sync(SYNC_AUTO), SYNC_CLOCK_MISSET);
  set_clock_error(-31 * 60);
  EXPECT_EQ(sync(SYNC_AUTO), SYNC_CLOCK_MISSET);
  set_clock_error(29 * 60);
  EXPECT_EQ(sync(SYNC_AUTO), SYNC_UPLOADED);
}

TEST_F(autosync_test, WrongKeyIsRefused) {
  use_device("A", sample_database());
  account.key = "not the key";
  EXPECT_EQ(sync(SYNC_AUTO), SYNC_ERR_AUTH);
  // No version is recorded for a refused key.
  EXPECT_EQ(version_count(), 0);
}

TEST_F(autosync_test, AnotherDatabaseIsReplacedOnlyByTheOverwritingModes) {
  use_device("A", sample_database());
  ASSERT_EQ(sync(SYNC_EXPORT), SYNC_OK) << server.log();
  await_versions(1);

  learning_database other = sample_database();
  other.time_of_start += 86400;
  other.elements.resize(1);
  use_device("C", other);
  // A database with a different start is refused by plain import and export. The code returned is
  // the negated start time of the server's database.
  EXPECT_EQ(sync(SYNC_IMPORT), -static_cast<int>(sample_database().time_of_start));
  EXPECT_EQ(sync(SYNC_EXPORT), -static_cast<int>(sample_database().time_of_start));
  EXPECT_TRUE(same_content(device_content(), other));

  EXPECT_EQ(sync(SYNC_IMPORT_OVERWRITE), SYNC_OK) << server.log();
  EXPECT_TRUE(same_content(device_content(), server_content()));
  EXPECT_EQ(db.time_of_start, sample_database().time_of_start);

  use_device("D", other);
  EXPECT_EQ(sync(SYNC_EXPORT_OVERWRITE), SYNC_OK) << server.log();
  await_versions(2);
  EXPECT_TRUE(same_content(server_content(), other));
  EXPECT_EQ(server_content().time_of_start, other.time_of_start);
  // The overwrite adds a second version instead of deleting the first.
  EXPECT_EQ(version_count(), 2);  // the overwritten one is kept
}

TEST_F(autosync_test, RestoreUndoesAnOverwrite) {
  use_device("A", sample_database());
  ASSERT_EQ(sync(SYNC_AUTO), SYNC_UPLOADED);
  await_versions(1);
  learning_database other = sample_database();
  other.time_of_start += 86400;
  other.elements.resize(1);
  use_device("C", other);
  ASSERT_EQ(sync(SYNC_EXPORT_OVERWRITE), SYNC_OK);
  await_versions(2);

  const program_result restored = server.tool({"account", "restore", "alice"});
  EXPECT_EQ(restored.exit_code, 0) << restored.out;
  use_device("A");
  // After the restore the server again holds the version device A has, so A finds nothing to do.
  EXPECT_EQ(sync(SYNC_AUTO), SYNC_ALREADY_SYNCED) << server.log();
  EXPECT_NE(server.tool({"account", "history", "alice"}).out.find("restore of 1"),
            std::string::npos);
}

}  // namespace
}  // namespace mnemara::e2e
