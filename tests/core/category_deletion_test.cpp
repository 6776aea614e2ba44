/*
 * Tests that deleting a category removes it and its whole subtree. Each later category moves down
 * one index, and parents, element categories and queue entries follow the move. The return value
 * counts only the elements and queue entries filed directly in the deleted category. When the last
 * category is deleted, a new root named "root" takes its place.
 */
#include "core/category_deletion.h"

#include <gtest/gtest.h>

#include "core/category_tree.h"
#include "core/database.h"
#include "core/queue.h"
#include "tests/support/database_fixture.h"

namespace mnemara {
namespace {

class category_deletion_test : public testing::database_fixture {
 protected:
  // Reads the global table by index with no range check, so the index must name an existing
  // category.
  const category& cat(int index) { return *db.category_table[static_cast<std::size_t>(index)]; }

  void queue_in(int c, const std::string& q) {
    // A fatal assertion here leaves only this helper, not the calling test.
    ASSERT_NE(queue_add(q, "a", static_cast<std::uint16_t>(c)), nullptr);
  }

  std::vector<int> element_categories() {
    std::vector<int> ctgr;
    // Walks the element list from its head, so the vector follows list order.
    for (const element* e = db.element_list; e; e = e->next) ctgr.push_back(e->ctgr);
    return ctgr;
  }
};

TEST_F(category_deletion_test, LaterIndicesMoveDownOne) {
  // 0 root, 1 a, 2 b (doomed), 3 c under a, 4 d under c.
  const int a = add_category("a", 0);
  const int b = add_category("b", 0);
  const int c = add_category("c", a);
  const int d = add_category("d", c);
  const int lone = add_category("lone", no_parent);  // a root that moves down
  // Every element is on day 1, so the list holds one element per category in a fixed order.
  for (int k : {a, b, c, d, lone}) add_element(1, static_cast<std::uint16_t>(k));
  queue_in(c, "in c");
  queue_in(d, "in d");

  // Only b's own element is counted; b has no queue entries and no children.
  EXPECT_EQ(delete_category(b), 1u);

  EXPECT_EQ(category_count(), 5);
  EXPECT_EQ(cat(2).name, "c");
  // a lies before b, so c's parent stays at index 1.
  EXPECT_EQ(cat(2).parent, 1);
  EXPECT_EQ(cat(3).name, "d");
  // d's parent was c at 3, which is now 2.
  EXPECT_EQ(cat(3).parent, 2);
  EXPECT_EQ(cat(4).name, "lone");
  EXPECT_TRUE(is_root_category(4));
  // b's element is gone and the others, in categories 1, 3, 4 and 5, become 1, 2, 3 and 4.
  EXPECT_EQ(element_categories(), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(db.queue_list->ctgr, 2);
  EXPECT_EQ(db.queue_list->next->ctgr, 3);
  // Deleting leaves the table marked as not ordered.
  EXPECT_FALSE(db.categories_ordered);
}

TEST_F(category_deletion_test, SubtreesGoButOnlyDirectContentsAreCounted) {
  const int top = add_category("top", 0);
  const int mid = add_category("mid", top);
  const int leaf = add_category("leaf", mid);
  const int other = add_category("other", 0);
  add_element(1, static_cast<std::uint16_t>(top));
  add_element(1, static_cast<std::uint16_t>(mid));
  add_element(2, static_cast<std::uint16_t>(leaf));
  add_element(3, static_cast<std::uint16_t>(other));
  queue_in(top, "direct");
  queue_in(leaf, "deep");

  // mid's and leaf's elements and the "deep" queue entry go with the subtree but are not counted.
  EXPECT_EQ(delete_category(top), 2u) << "one element and one queue entry";
  // Only the root and "other" remain, and "other" moves from index 4 to 1.
  EXPECT_EQ(category_count(), 2);
  EXPECT_EQ(cat(1).name, "other");
  EXPECT_EQ(element_categories(), (std::vector<int>{1}));
  EXPECT_EQ(element_count(), 1u);
  EXPECT_EQ(queue_count(), 0u);
}

TEST_F(category_deletion_test, DeletingTheOnlyCategoryLeavesAFreshRoot) {
  add_element(1, 0);
  queue_in(0, "q");
  // The root's element and its queue entry are removed and counted.
  EXPECT_EQ(delete_category(0), 2u);
  ASSERT_EQ(category_count(), 1);
  EXPECT_EQ(cat(0).name, "root");
  EXPECT_TRUE(is_root_category(0));
  EXPECT_EQ(element_count(), 0u);
  EXPECT_EQ(queue_count(), 0u);
}

}  // namespace
}  // namespace mnemara
