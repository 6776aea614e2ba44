/*
 * Checks the queue index. Entries are registered with a count, added under three-part keys,
 * sorted, then found or taken by key. That order (begin, add, sort, then find or take) is the one
 * every test keeps, and freeing the index empties it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "sync/queue_index.h"
#include "tests/sync/staging_fixture.h"

namespace mnemara::testing {
namespace {

class queue_index_test : public staging_fixture {};

// Keys that differ in one part only, added in an order the sort must fix.
TEST_F(queue_index_test, EachKeyPartTellsEntriesApart) {
  // The values with the top bit set check that each key part compares the same way in the sort as
  // in the search.
  const std::vector<queue_key> keys = {
      {0xFFFFFFFF, 1, 0}, {2, 1, 4}, {2, 1, 3}, {2, 0x80000000, 3}, {1, 9, 9}, {0x80000000, 0, 0},
  };
  std::vector<queue_entry> entries(keys.size());
  queue_index_begin(static_cast<std::uint32_t>(keys.size()));
  for (std::size_t k = 0; k < keys.size(); ++k) queue_index_add(keys[k], &entries[k]);
  sort_queue_index();

  for (std::size_t k = 0; k < keys.size(); ++k)
    EXPECT_EQ(find_queue_entry(keys[k]), &entries[k]) << "key " << k;
  // Each missing key differs from a present one in a single part, or is all zeros.
  for (const queue_key& missing : {queue_key{2, 1, 5}, queue_key{2, 2, 3}, queue_key{0, 0, 0}})
    EXPECT_EQ(find_queue_entry(missing), nullptr);
}

// Of equal keys, take gives the one added first and removes it, so a later find sees the second.
// Once both are taken, the key finds nothing, while other keys stay findable.
TEST_F(queue_index_test, EqualKeysAreTakenInQueueOrderAndOnlyOnce) {
  const queue_key same{7, 8, 1};
  std::vector<queue_entry> entries(3);
  queue_index_begin(3);
  queue_index_add(same, &entries[0]);
  queue_index_add({1, 1, 1}, &entries[1]);
  queue_index_add(same, &entries[2]);
  sort_queue_index();

  EXPECT_EQ(take_queue_entry(same), &entries[0]);
  EXPECT_EQ(find_queue_entry(same), &entries[2]);
  EXPECT_EQ(take_queue_entry(same), &entries[2]);
  EXPECT_EQ(take_queue_entry(same), nullptr);
  EXPECT_EQ(find_queue_entry(same), nullptr);
  EXPECT_EQ(find_queue_entry({1, 1, 1}), &entries[1]);
}

TEST_F(queue_index_test, FreedIndexFindsNothing) {
  queue_entry entry;
  queue_index_begin(1);
  queue_index_add({1, 2, 3}, &entry);
  sort_queue_index();
  // After the index is freed, a lookup of a key that was added finds nothing.
  free_queue_index();
  EXPECT_EQ(find_queue_entry({1, 2, 3}), nullptr);
}

}  // namespace
}  // namespace mnemara::testing
