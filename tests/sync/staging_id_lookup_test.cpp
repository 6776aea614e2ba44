/*
 * Checks how building the id tree treats element ids and deletions by id. Duplicate ids are
 * renumbered upwards in list order, and every element can then be found under its id. A deletion
 * only marks its element; the element leaves the list, and the removal generation changes, only
 * when the tree is freed. Each test builds the tree after adding its elements and frees it before
 * the next build.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/database.h"
#include "core/removal_generation.h"
#include "sync/id_lookup.h"
#include "sync/staging.h"
#include "tests/sync/staging_fixture.h"

namespace mnemara::testing {
namespace {

class id_lookup_test : public staging_fixture {};

TEST_F(id_lookup_test, DuplicateIdsAreRenumberedUpwardsInListOrder) {
  struct renumbering {
    std::vector<std::uint32_t> before;
    std::vector<std::uint32_t> after;
  };
  // A duplicate takes the next id that no element in the list holds. In {10, 12, 10, 10, 10} the
  // third element takes 11, and the fourth skips 12 and takes 13. In the last case the repeated
  // 0xFFFFFFFF wraps past 0, which a later element holds, and becomes 1.
  const std::vector<renumbering> cases = {
      {{}, {}},
      {{5, 5}, {5, 6}},
      {{5, 6, 5}, {5, 6, 7}},
      {{5, 5, 5, 6}, {5, 7, 8, 6}},
      {{10, 12, 10, 10, 10}, {10, 12, 11, 13, 14}},
      {{0xFFFFFFFF, 0xFFFFFFFF, 0}, {0xFFFFFFFF, 1, 0}},
  };
  for (const renumbering& c : cases) {
    // Each case starts from an empty list, so ids from an earlier case cannot collide.
    reset_database();
    add_elements_with_ids(c.before);
    build_id_tree();
    EXPECT_EQ(list_ids(), c.after);
    // The tree holds one node per element, so no renumbered element is lost or counted twice.
    EXPECT_EQ(id_tree_size(), c.after.size());
    for (element* e = db.element_list; e; e = e->next) EXPECT_EQ(find_element_by_id(e->id), e);
    free_id_tree();
  }
}

TEST_F(id_lookup_test, ManyEqualIdsBecomeConsecutive) {
  constexpr std::uint32_t count = 50000;
  // Every element gets the same id, so each one after the first must be moved past all the ids
  // already given out, ending at 7 + k.
  add_elements_with_ids(std::vector<std::uint32_t>(count, 7));
  build_id_tree();
  std::vector<std::uint32_t> expected(count);
  for (std::uint32_t k = 0; k < count; ++k) expected[k] = 7 + k;
  EXPECT_EQ(list_ids(), expected);
}

TEST_F(id_lookup_test, UnknownIdFindsNothingAndIsLoggedWhenDeleted) {
  add_elements_with_ids({3});
  build_id_tree();
  EXPECT_EQ(find_element_by_id(4), nullptr);
  // A deletion of an id the tree does not hold only writes a log line and leaves the list alone.
  netsync_deleteNormalItem(4);
  EXPECT_EQ(log_text(), "netsync_deleteNormalItem(4): item not found.\n");
  free_id_tree();
  EXPECT_EQ(list_ids(), std::vector<std::uint32_t>{3});
}

TEST_F(id_lookup_test, MarkedElementsGoOnlyWhenTheTreeIsFreed) {
  add_elements_with_ids({1, 2, 3});
  build_id_tree();
  const std::uint64_t before = removal_generation();
  netsync_deleteNormalItem(2);
  // Until the tree is freed, the deletion is only a mark: the list and the generation are
  // unchanged.
  EXPECT_EQ(list_ids(), (std::vector<std::uint32_t>{1, 2, 3}));
  EXPECT_EQ(removal_generation(), before);

  free_id_tree();
  EXPECT_EQ(list_ids(), (std::vector<std::uint32_t>{1, 3}));
  EXPECT_EQ(db.element_count, 2u);
  // With the tree freed, no lookup finds anything, not even an element that is still listed.
  EXPECT_EQ(find_element_by_id(1), nullptr);
  // Whoever held the deleted element learns it without touching it.
  EXPECT_NE(removal_generation(), before);
}

TEST_F(id_lookup_test, RunWithoutDeletionsKeepsTheGeneration) {
  // The renumbering of 1, 1 to 1, 2 is not a deletion, so the generation and the count stay the
  // same.
  add_elements_with_ids({1, 1});
  const std::uint64_t before = removal_generation();
  build_id_tree();
  free_id_tree();
  EXPECT_EQ(removal_generation(), before);
  EXPECT_EQ(db.element_count, 2u);
}

}  // namespace
}  // namespace mnemara::testing
