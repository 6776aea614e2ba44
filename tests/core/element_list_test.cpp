/*
 * Tests the element list, which is kept sorted by day (tm_t_rpt). It covers the insert cursor used
 * as a starting point, unlinking and deleting, and the clearing of sstick/hstick links to a
 * deleted element. It also covers the ring of the twelve last shown elements, counting due
 * elements per selection, counting day ranges with a resumable cursor, and erasing all elements. A
 * randomized test checks every change against a plain vector model and against the per-day index
 * of counts and last elements.
 */
#include "core/element_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "core/database.h"
#include "tests/support/database_fixture.h"

namespace mnemara {
namespace {

using element_list_test = testing::database_fixture;

TEST_F(element_list_test, InsertionFollowsDayOrderWithTheOneElementException) {
  // The fixture helper takes the day, the category and the question text.
  element* first5 = add_element(5, 0, "first 5");
  element* second5 = add_element(5, 0, "second 5");
  element* three = add_element(3);
  element* seven = add_element(7);

  // The second 5 goes in front of the first (one-element list), 3 becomes
  // the head and 7 the tail, linked after the first-inserted 5.
  std::vector<element*> order;
  for (element* e = db.element_list; e; e = e->next) order.push_back(e);
  EXPECT_EQ(order, (std::vector<element*>{three, second5, first5, seven}));
  // The cursor ends on first5, the element after which seven was linked.
  EXPECT_EQ(db.insert_cursor, first5);
}

TEST_F(element_list_test, EqualDaysKeepInsertionOrderInLongerLists) {
  add_element(1);
  add_element(9);
  element* a = add_element(4, 0, "a");
  element* b = add_element(4, 0, "b");
  element* c = add_element(4, 0, "c");
  // With more than one element, an element whose day equals existing ones goes after all of them.
  EXPECT_EQ(list_days(), (std::vector<int>{1, 4, 4, 4, 9}));
  EXPECT_EQ(a->next, b);
  EXPECT_EQ(b->next, c);
}

// The cursor is only a starting point when its day is not later than the new element's day.
TEST_F(element_list_test, CursorIsIgnoredWhenItLiesBeyondTheNewDay) {
  add_element(1);
  add_element(2);
  add_element(8);  // cursor now on day 2
  add_element(9);  // cursor now on day 8
  add_element(5);  // must walk from the head, not from day 8
  EXPECT_EQ(list_days(), (std::vector<int>{1, 2, 5, 8, 9}));
}

TEST_F(element_list_test, RepositionMovesAnElementAfterItsDayChanged) {
  add_element(1);
  element* moved = add_element(2);
  add_element(3);
  // Changing the day directly leaves the list unsorted until reposition_element moves the element.
  moved->tm_t_rpt = 10;
  reposition_element(moved);
  EXPECT_EQ(list_days(), (std::vector<int>{1, 3, 10}));
  // Repositioning keeps the element in the list, so the count is unchanged.
  EXPECT_EQ(db.element_count, 3u);
}

TEST_F(element_list_test, UnlinkOfAnElementNotInTheListGivesNone) {
  add_element(1);
  element stray{};
  // A stray element is not found, so nothing is unlinked and the list is unchanged.
  EXPECT_EQ(unlink_element(&stray), nullptr);
  EXPECT_EQ(list_days(), (std::vector<int>{1}));
}

TEST_F(element_list_test, UnlinkClearsTheCursorThatDesignatesTheElement) {
  add_element(1);
  add_element(2);
  element* cursor = add_element(3);
  add_element(4);
  ASSERT_EQ(db.insert_cursor, cursor);
  EXPECT_EQ(unlink_element(cursor), cursor);
  EXPECT_EQ(db.insert_cursor, nullptr);
  // unlink returns the element without freeing it, so the test frees it and lowers the count
  // itself.
  delete cursor;
  --db.element_count;
}

TEST_F(element_list_test, DeleteClearsLinkValuesRingAndCursor) {
  struct case_t {
    std::uint32_t deleted_s, deleted_h, other_s, other_h, expect_s, expect_h;
  };
  const case_t cases[] = {
      {0, 5, 5, 7, 0, 7},  // the deleted hstick clears another's sstick
      {0, 5, 7, 5, 7, 0},  // ... and another's hstick
      {6, 0, 6, 6, 0, 0},  // the deleted sstick clears both
      {0, 0, 3, 4, 3, 4},  // zero links clear nothing
  };
  for (const case_t& c : cases) {
    element* doomed = add_element(2);
    element* other = add_element(3);
    doomed->sstick = c.deleted_s;
    doomed->hstick = c.deleted_h;
    other->sstick = c.other_s;
    other->hstick = c.other_h;
    // doomed is shown twice, with other in between, so it sits in the ring when it is deleted.
    remember_shown(doomed);
    remember_shown(other);
    remember_shown(doomed);

    // delete_element returns the element that followed the deleted one.
    EXPECT_EQ(delete_element(doomed), other);
    EXPECT_EQ(other->sstick, c.expect_s);
    EXPECT_EQ(other->hstick, c.expect_h);
    for (element* slot : db.recent_ring) EXPECT_NE(slot, doomed);
    EXPECT_EQ(db.insert_cursor, nullptr);
    EXPECT_EQ(db.element_count, 1u);
    // Emptying the list gives the next case a fresh start.
    delete_element(other);
  }
}

// The sync's download keeps the server's last_modified: its additions must
// reach the next save without counting as a change of this device.
TEST_F(element_list_test, AddingLinksCountsAndMarksTheChangeOfItsKind) {
  // Both kinds link the element and count a change; only counted_by_sync moves last_modified.
  for (const change_kind kind : {change_kind::counted_by_sync, change_kind::saved_only}) {
    SCOPED_TRACE(static_cast<int>(kind));
    testing::reset_database();
    db.last_modified = 1;
    add_element(4);
    auto* e = new element{};
    // Day 2 comes before the day-4 element already there, so e becomes the head.
    e->tm_t_rpt = 2;

    // The qualification picks the library overload that takes a ready element and a change kind,
    // not the fixture helper.
    EXPECT_EQ(mnemara::add_element(e, kind), e);

    EXPECT_EQ(db.element_list, e);
    EXPECT_EQ(db.element_count, 2u);
    EXPECT_EQ(db.changes, 1u);
    EXPECT_EQ(db.last_modified != 1, kind == change_kind::counted_by_sync);
  }
}

TEST_F(element_list_test, RecentRingKeepsTheTwelveLastShown) {
  std::vector<element*> shown;
  // Thirteen distinct elements go through a ring of twelve slots.
  for (int i = 0; i < 13; ++i) shown.push_back(remember_shown(add_element(1)));
  // The 13th overwrote the oldest.
  EXPECT_EQ(std::count(db.recent_ring.begin(), db.recent_ring.end(), shown[0]), 0);
  // recent_cursor indexes the slot written last.
  EXPECT_EQ(db.recent_ring[static_cast<std::size_t>(db.recent_cursor)], shown[12]);
  // Showing one again moves it instead of holding it twice.
  remember_shown(shown[5]);
  EXPECT_EQ(std::count(db.recent_ring.begin(), db.recent_ring.end(), shown[5]), 1);
}

TEST_F(element_list_test, CountDueByDaysAheadAndSelection) {
  clock.set_local(2007, 1, 10, 12, 0, 0);
  db.time_of_start = static_cast<std::uint32_t>(clock.now());  // today is day 0 ...
  clock.set_local(2007, 1, 13, 12, 0, 0);                      // ... now day 3
  int child = add_category("child", 0);
  add_element(0);
  add_element(3, static_cast<std::uint16_t>(child));
  add_element(4);
  add_element(9, static_cast<std::uint16_t>(child));
  const category_selection only_child{child, -1};
  // Now is day 3, so due means day at most 3 plus days ahead. Days 0 and 3 give 2; one day ahead
  // adds day 4 for 3. In child only, day 3 gives 1, and 100 days ahead adds day 9.
  EXPECT_EQ(count_due(0, nullptr), 2u);
  EXPECT_EQ(count_due(1, nullptr), 3u);
  EXPECT_EQ(count_due(0, &only_child), 1u);
  EXPECT_EQ(count_due(100, &only_child), 2u);
}

TEST_F(element_list_test, CountInRangeContinuesWhereTheLastCallStopped) {
  for (int day : {1, 3, 3, 4, 6}) add_element(static_cast<std::uint16_t>(day));
  element* cursor = db.element_list;
  // Counts days in [3,3] from the cursor and leaves it on the first element past the range, here
  // day 4.
  EXPECT_EQ(count_in_range(3, 3, cursor), 2u);
  ASSERT_NE(cursor, nullptr);
  EXPECT_EQ(cursor->tm_t_rpt, 4);
  EXPECT_EQ(count_in_range(4, 4, cursor), 1u);
  EXPECT_EQ(count_in_range(5, 9, cursor), 1u);
  // Day 6 is the only element in [5,9]; the cursor runs off the end and becomes null.
  EXPECT_EQ(cursor, nullptr);
}

TEST_F(element_list_test, EraseFreesElementsOnly) {
  add_element(1);
  remember_shown(add_element(2));
  add_category("kept", 0);
  db.time_of_start = 1234;
  // Elements and the recent ring are cleared, while categories (root and "kept") and time_of_start
  // stay.
  erase_memory_after_ll();
  EXPECT_EQ(db.element_list, nullptr);
  EXPECT_EQ(first_or_next_element(nullptr), nullptr);
  EXPECT_EQ(element_count(), 0u);
  EXPECT_EQ(category_count(), 2);
  EXPECT_EQ(db.time_of_start, 1234u);
  for (element* slot : db.recent_ring) EXPECT_EQ(slot, nullptr);
}

}  // namespace
}  // namespace mnemara

namespace mnemara {
namespace {

// Random inserts, repositions, unlinks and deletes against a plain model of
// the list; after each step the list order and its day index must agree.
TEST_F(element_list_test, DayIndexFollowsEveryChange) {
  std::mt19937 random(7);
  std::vector<element*> model;  // the list order the operations must give
  // Mirrors the list's rules: in a one-element list an equal or later day goes in front, and
  // otherwise an element goes after every equal day.
  auto model_insert = [&model](element* e) {
    if (model.size() == 1 && model[0]->tm_t_rpt >= e->tm_t_rpt) {
      model.insert(model.begin(), e);
      return;
    }
    auto at = std::find_if(model.begin(), model.end(),
                           [e](const element* m) { return m->tm_t_rpt > e->tm_t_rpt; });
    model.insert(at, e);
  };
  std::vector<element*> set_aside;
  // Actions: 0 to 3 insert, also whenever the model is empty. 4 to 6 change a day and reposition,
  // 7 unlinks and sets aside, and 8 reinserts a set-aside element. 9, or 8 with nothing set aside,
  // deletes.
  for (int step = 0; step < 4000; ++step) {
    const int action = static_cast<int>(random() % 10);
    if (action < 4 || model.empty()) {
      model_insert(add_element(static_cast<std::uint16_t>(random() % 40)));
    } else if (action < 7) {
      element* e = model[random() % model.size()];
      e->tm_t_rpt = static_cast<std::uint16_t>(random() % 40);
      model.erase(std::find(model.begin(), model.end(), e));
      reposition_element(e);
      model_insert(e);
    } else if (action < 8) {
      element* e = model[random() % model.size()];
      ASSERT_EQ(unlink_element(e), e);
      // A second unlink of the same element finds nothing.
      ASSERT_EQ(unlink_element(e), nullptr) << "not in the list any more";
      model.erase(std::find(model.begin(), model.end(), e));
      set_aside.push_back(e);
    } else if (action < 9 && !set_aside.empty()) {
      element* e = set_aside.back();
      set_aside.pop_back();
      insert_element(e);
      model_insert(e);
    } else {
      element* e = model[random() % model.size()];
      model.erase(std::find(model.begin(), model.end(), e));
      delete_element(e);
    }
    std::vector<element*> listed;
    for (element* e = db.element_list; e; e = e->next) listed.push_back(e);
    ASSERT_EQ(listed, model) << "after step " << step;
    // For each day, the expected index holds how many elements the list has and the last of them
    // in list order.
    std::map<std::uint16_t, day_group> expected;
    for (element* e : listed) {
      ++expected[e->tm_t_rpt].count;
      expected[e->tm_t_rpt].last = e;
    }
    // Equal sizes mean a day whose elements are all gone leaves no entry behind.
    ASSERT_EQ(db.day_index.size(), expected.size()) << "after step " << step;
    for (const auto& [day, group] : expected) {
      ASSERT_EQ(db.day_index[day].count, group.count) << "day " << day << ", step " << step;
      ASSERT_EQ(db.day_index[day].last, group.last) << "day " << day << ", step " << step;
    }
  }
  // Set-aside elements are linked back so that none is left outside the list when the test ends.
  for (element* e : set_aside) {
    insert_element(e);
  }
}

}  // namespace
}  // namespace mnemara
