#include "app/queue_file_change.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/temp_dir.h"

namespace mnemara::app {
namespace {

// The folder's watch fires for every file in it; only a queue.txt that is
// there and new or different counts, once.
TEST(queue_file_change, CountsAFileThatAppearedOrChangedOnceAndNothingElse) {
  mnemara::testing::temp_dir dir;
  queue_file_change queue(dir.file("queue.txt"));
  EXPECT_FALSE(queue.seen());
  EXPECT_FALSE(queue.changed());
  dir.write("elements.bin", "saved");
  EXPECT_FALSE(queue.changed());

  dir.write("queue.txt", "q\ta\n");
  EXPECT_TRUE(queue.changed());
  EXPECT_TRUE(queue.seen());
  EXPECT_FALSE(queue.changed());

  dir.write("queue.txt", "q\ta\nq2\ta2\n");
  EXPECT_TRUE(queue.changed());
  // Replaced by a rename: another file, though the same size.
  dir.write("next", "q\ta\nq3\ta3\n");
  std::filesystem::rename(dir.file("next"), dir.file("queue.txt"));
  EXPECT_TRUE(queue.changed());

  // Gone: nothing to read; the stamp of the last file stays.
  std::filesystem::remove(dir.file("queue.txt"));
  EXPECT_FALSE(queue.changed());
  EXPECT_TRUE(queue.seen());
}

}  // namespace
}  // namespace mnemara::app
