/*
 * Checks apply_staged_changes against the database. Type 1 records add or update elements by id,
 * type 2 adds queue entries, type 3 deletes by id and type 4 removes queue entries by key. Type 5
 * replaces the category table, and an unknown type raises. The helpers build pending_change
 * values, and tests build the id tree, and for queue keys the queue index, before applying.
 * Applying empties the staged list, except on the raise, where what is left stays staged for
 * discard.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/category_tree.h"
#include "core/database.h"
#include "core/queue.h"
#include "core/removal_generation.h"
#include "sync/id_lookup.h"
#include "sync/queue_index.h"
#include "sync/staging.h"
#include "tests/sync/staging_fixture.h"

namespace mnemara::testing {
namespace {

// A type-1 change; nullopt texts are absent, as length 0 on the wire.
pending_change element_change(std::uint32_t id, std::uint16_t day, std::optional<std::string> q,
                              std::optional<std::string> a) {
  // Both repetition days take the given day. The other fields get fixed values that the tests
  // check again after the change is applied.
  pending_change change;
  change.type = 1;
  change.item.reset(new element{});
  change.item->id = id;
  change.item->tm_t_rpt = day;
  change.item->stm_t_rpt = day;
  change.item->ivl = 9;
  change.item->rp = 4;
  change.item->gr = 5;
  change.item->sstick = 77;
  if (q) change.item->q = *q;
  if (a) change.item->a = *a;
  return change;
}

pending_change entry_change(const std::string& q, const std::string& a, std::uint16_t ctgr = 0) {
  pending_change change;
  change.type = 2;
  change.entry.reset(new queue_entry{});
  change.entry->q = q;
  change.entry->a = a;
  change.entry->ctgr = ctgr;
  return change;
}

// Carries only a type, an id and a key: enough for deletions (3), queue removals (4) and, with
// categories added, a table (5).
pending_change simple_change(int type, std::uint32_t id = 0, queue_key key = {}) {
  pending_change change;
  change.type = type;
  change.id = id;
  change.key = key;
  return change;
}

class staging_test : public staging_fixture {};

TEST_F(staging_test, UnknownIdWithoutTextsBecomesNewElementWithEmptyTexts) {
  add_elements_with_ids({1, 2});
  build_id_tree();
  // Both texts are absent, yet the new element gets present, empty texts.
  stage_change(element_change(50, 1, std::nullopt, std::nullopt));
  apply_staged_changes();

  ASSERT_EQ(db.element_count, 3u);
  EXPECT_EQ(list_ids(), (std::vector<std::uint32_t>{1, 2, 50}));
  // The list is ordered by day. Ids 1 and 2 sit on days 0 and 1, and the new day-1 element lands
  // after id 2, third.
  const element* added = db.element_list->next->next;
  EXPECT_TRUE(added->q.present());
  EXPECT_TRUE(added->a.present());
  EXPECT_EQ(added->q, "");
  EXPECT_EQ(added->rp, 4);
  EXPECT_EQ(staged_change_count(), 0u);
}

TEST_F(staging_test, KnownIdIsUpdatedInPlaceAndMovesToItsNewDay) {
  auto added = add_elements_with_ids({1, 2, 3});
  added[0]->a = "old answer";
  build_id_tree();
  // Only the question is sent; the answer is absent and must keep the old value.
  stage_change(element_change(1, 10, "new question", std::nullopt));
  apply_staged_changes();

  EXPECT_EQ(db.element_count, 3u);
  // The record moves from day 0 to day 10, so it goes from the front to the end of the list.
  EXPECT_EQ(list_ids(), (std::vector<std::uint32_t>{2, 3, 1}));
  EXPECT_EQ(list_days(), (std::vector<int>{1, 2, 10}));
  const element* e = added[0];  // the same record, updated
  EXPECT_EQ(e->q, "new question");
  EXPECT_EQ(e->a, "old answer");
  EXPECT_EQ(e->stm_t_rpt, 10);
  EXPECT_EQ(e->ivl, 9);
  EXPECT_EQ(e->sstick, 77u);
}

TEST_F(staging_test, DeletionThenUpdateOfSameIdUpdatesAndStillDeletes) {
  auto added = add_elements_with_ids({1, 2});
  build_id_tree();
  const std::uint64_t generation = removal_generation();
  // The deletion is staged before the update. The update still applies and moves id 2 to day 0,
  // the front, while the deletion waits for free_id_tree.
  stage_change(simple_change(3, 2));
  stage_change(element_change(2, 0, "updated", "text"));
  apply_staged_changes();

  EXPECT_EQ(added[1]->q, "updated");
  EXPECT_EQ(list_ids(), (std::vector<std::uint32_t>{2, 1}));
  EXPECT_EQ(removal_generation(), generation);
  free_id_tree();
  EXPECT_EQ(list_ids(), std::vector<std::uint32_t>{1});
  EXPECT_EQ(db.element_count, 1u);
  EXPECT_NE(removal_generation(), generation);
}

TEST_F(staging_test, QueueChangesDropDuplicatesAndSkipKeysTheyCannotFind) {
  queue_append(new queue_entry{nullptr, text("q1"), text("a1"), 0});
  queue_entry* second = queue_append(new queue_entry{nullptr, text("q2"), text("a2"), 0});
  queue_index_begin(2);
  // db.queue_list is the first appended entry, here the one holding q1.
  queue_index_add({11, 12, 0}, db.queue_list);
  queue_index_add({21, 22, 0}, second);
  sort_queue_index();
  const std::uint64_t generation = removal_generation();

  stage_change(entry_change("q1", "a1"));  // already queued: dropped
  stage_change(entry_change("q3", "a3"));
  stage_change(simple_change(4, 0, {21, 22, 0}));
  stage_change(simple_change(4, 0, {21, 22, 0}));  // the same entry again
  // The key differs from a present one only in its third part, so no entry is found and the change
  // is skipped.
  stage_change(simple_change(4, 0, {11, 12, 1}));  // no such ctgr
  apply_staged_changes();

  ASSERT_EQ(db.queue_count, 2u);
  EXPECT_EQ(db.queue_list->q, "q1");
  EXPECT_EQ(db.queue_list->next->q, "q3");
  // Removing a queue entry changes the generation during apply, without waiting for any tree to be
  // freed.
  EXPECT_NE(removal_generation(), generation);
}

TEST_F(staging_test, CategoryTableIsReplacedAndStrayItemsMoveToCategoryZero) {
  add_category("old", 0);
  // This element keeps category 1, which is still in range of the new three-entry table.
  add_element(0, 1);
  // Records naming categories of the new table come before it, as on the wire.
  pending_change record = element_change(9, 3, "q", "a");
  record.item->ctgr = 5;
  stage_change(std::move(record));
  stage_change(entry_change("q", "a", 7));
  pending_change table = simple_change(5);
  for (const char* name : {"root", "child", "orphan"}) {
    table.categories.push_back(std::make_unique<category>());
    table.categories.back()->name = name;
  }
  table.categories[1]->parent = 0;
  table.categories[2]->parent = 40;  // out of range: made a root
  stage_change(std::move(table));
  // The id tree is built after staging and before applying; only applying needs it.
  build_id_tree();
  apply_staged_changes();

  ASSERT_EQ(category_count(), 3);
  EXPECT_EQ(db.category_table[1]->name, "child");
  // Entries of the new table get ids 1 to 3 in table order, and last_cat_id becomes the highest of
  // them.
  EXPECT_EQ(db.category_table[2]->cat_id, 3);
  EXPECT_EQ(db.last_cat_id, 3);
  EXPECT_TRUE(is_root_category(2));
  EXPECT_EQ(db.element_list->ctgr, 1);  // still in range
  // The staged record named category 5 and the entry named category 7, both beyond the new table
  // of three, so both fall back to 0.
  EXPECT_EQ(db.element_list->next->ctgr, 0);
  EXPECT_EQ(db.queue_list->ctgr, 0);
}

TEST_F(staging_test, UnknownTypeRaisesAndLeavesTheRestForDiscard) {
  build_id_tree();
  stage_change(element_change(1, 0, "q", "a"));
  // Type 9 matches no case, so applying stops here.
  stage_change(simple_change(9));
  stage_change(entry_change("q", "a"));
  try {
    apply_staged_changes();
    FAIL() << "no exception";
  } catch (const sync_error& e) {
    // The raise happens after the first change was applied and consumed: the element exists and
    // only the entry change is left staged.
    EXPECT_EQ(e.site(), 200);
  }
  EXPECT_EQ(log_text(), "default case in unknown-function, pc->type=9\n");
  EXPECT_EQ(db.element_count, 1u);
  EXPECT_EQ(staged_change_count(), 1u);
  discard_staged_changes();
  EXPECT_EQ(staged_change_count(), 0u);
  // Discarding drops the entry change without adding it to the queue.
  EXPECT_EQ(db.queue_count, 0u);
}

}  // namespace
}  // namespace mnemara::testing
