/*
 * Checks the in-memory queue operations on the global db. queue_add refuses a question and answer
 * already queued in any category and cuts each text to 8190 bytes. queue_remove unlinks an entry
 * and returns its successor, and queue_pick chooses by category selection. is_duplicate_item
 * searches the queue, the taken list and the elements, and introduce_from_queue turns an entry
 * into an element. The fixture's destructor frees the copies that remember_taken makes.
 */
#include "core/queue.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/category_tree.h"
#include "core/database.h"
#include "core/random.h"
#include "tests/support/database_fixture.h"

namespace mnemara {
namespace {

class queue_test : public testing::database_fixture {
 protected:
  ~queue_test() override { free_taken_list(); }

  static std::vector<std::string> questions() {
    std::vector<std::string> all;
    for (const queue_entry* e = db.queue_list; e; e = e->next) all.push_back(e->q.str());
    return all;
  }
};

TEST_F(queue_test, AddRefusesTextsQueuedInAnyCategory) {
  const int other = add_category("other", no_parent);
  clock.set_utc(1200000000);
  ASSERT_NE(queue_add("q", "a", 0), nullptr);
  EXPECT_EQ(db.last_modified, 1200000000u);

  clock.set_utc(1200000100);
  // Unlike the checked file read, queue_add refuses the same texts even in another category, yet
  // it still stamps last_modified.
  EXPECT_EQ(queue_add("q", "a", static_cast<std::uint16_t>(other)), nullptr);
  EXPECT_EQ(db.last_modified, 1200000100u) << "marked all the same";
  EXPECT_NE(queue_add("q", "b", 0), nullptr);
  EXPECT_NE(queue_add("b", "a", 0), nullptr);
  EXPECT_EQ(questions(), (std::vector<std::string>{"q", "q", "b"}));
  EXPECT_EQ(queue_count(), 3u);

  // Both texts end at 8190 bytes here, one byte below the file reader's limit.
  const queue_entry* long_one = queue_add(std::string(9000, 'q'), std::string(8190, 'a'), 0);
  ASSERT_NE(long_one, nullptr);
  EXPECT_EQ(long_one->q.size(), 8190u);
  EXPECT_EQ(long_one->a.size(), 8190u);
}

TEST_F(queue_test, RemoveGivesTheFollowingEntryAndIgnoresStrangers) {
  queue_entry* first = queue_add("1", "", 0);
  queue_entry* second = queue_add("2", "", 0);
  queue_entry* third = queue_add("3", "", 0);
  // The removed entry's successor is returned, and nullptr once the last entry goes.
  EXPECT_EQ(queue_remove(second), third);
  EXPECT_EQ(queue_remove(third), nullptr);
  EXPECT_EQ(questions(), std::vector<std::string>{"1"});

  queue_entry stranger{};
  clock.set_utc(1300000000);
  // Neither a pointer that is not in the queue nor nullptr changes the queue or last_modified;
  // only the real removal that follows stamps the new time.
  EXPECT_EQ(queue_remove(&stranger), nullptr);
  EXPECT_EQ(queue_remove(nullptr), nullptr);
  EXPECT_EQ(queue_count(), 1u);
  EXPECT_NE(db.last_modified, 1300000000u);
  EXPECT_EQ(queue_remove(first), nullptr);
  EXPECT_EQ(queue_count(), 0u);
  EXPECT_EQ(db.last_modified, 1300000000u);
}

TEST_F(queue_test, PickTakesOnlyEntriesOfTheSelection) {
  const int lang = add_category("lang", no_parent);
  const int verbs = add_category("verbs", lang);
  queue_add("root", "", 0);
  queue_add("verb 1", "", static_cast<std::uint16_t>(verbs));
  queue_add("lang", "", static_cast<std::uint16_t>(lang));
  queue_add("verb 2", "", static_cast<std::uint16_t>(verbs));

  struct case_t {
    category_selection selection;
    std::set<std::string> random_picks;
    const char* first;
  };
  // {lang, -1} reaches lang and its child verbs, {verbs, -1} reaches verbs alone, and {0, verbs}
  // reaches root and verbs but not lang. {-1, 0} reaches nothing. A pick that is not random
  // returns the first match in queue order.
  const case_t cases[] = {
      {{lang, -1}, {"verb 1", "lang", "verb 2"}, "verb 1"},
      {{verbs, -1}, {"verb 1", "verb 2"}, "verb 1"},
      {{0, verbs}, {"root", "verb 1", "verb 2"}, "root"},
      {{-1, 0}, {}, "none"},
  };
  seed_random_below(7);
  for (const case_t& c : cases) {
    const queue_entry* first = queue_pick(&c.selection, false);
    EXPECT_EQ(first ? first->q.str() : "none", c.first);
    std::set<std::string> picks;
    // 200 random draws are expected to hit every eligible entry and never any other entry.
    for (int i = 0; i < 200; ++i) {
      if (const queue_entry* e = queue_pick(&c.selection, true)) picks.insert(e->q.str());
    }
    EXPECT_EQ(picks, c.random_picks);
  }
  // A null selection picks from the whole queue, and an empty queue gives nullptr.
  EXPECT_EQ(queue_pick(nullptr, false)->q, "root");
  free_queue();
  EXPECT_EQ(queue_pick(nullptr, true), nullptr);
}

TEST_F(queue_test, DuplicatesAreFoundInQueueTakenListAndElements) {
  queue_add("queued", "1", 0);
  queue_entry* taken = queue_add("taken", "2", 0);
  remember_taken(taken);
  queue_remove(taken);
  add_element(1, 0, "learnt")->a = "3";
  struct case_t {
    const char* q;
    const char* a;
    std::uint16_t ctgr;
    bool duplicate;
  };
  // A match needs the exact question, answer and category. An extra space, a shorter question or
  // another category is not a duplicate, and neither is an empty pair.
  const case_t cases[] = {
      {"queued", "1", 0, true},  {"taken", "2", 0, true},   {"learnt", "3", 0, true},
      {"queued", "1", 1, false}, {"taken", "2 ", 0, false}, {"learn", "3", 0, false},
      {"", "", 0, false},
  };
  for (const case_t& c : cases)
    EXPECT_EQ(is_duplicate_item(c.q, c.a, c.ctgr), c.duplicate) << c.q << "/" << c.a;
}

TEST_F(queue_test, TakenCopiesOutliveTheirEntriesInOrder) {
  for (const char* q : {"1", "2", "3"}) {
    queue_entry* e = queue_add(q, "a", 0);
    remember_taken(e);
    queue_remove(e);
  }
  std::string order;
  for (const queue_entry* e = db.taken_list; e; e = e->next) order += e->q.view();
  // Taken copies survive queue_remove and stay in the order in which remember_taken was called.
  EXPECT_EQ(order, "123");
  free_taken_list();
  EXPECT_EQ(db.taken_list, nullptr);
}

using introduce_test = testing::engine_fixture;

TEST_F(introduce_test, IntroducedEntryBecomesAnElementAndLeavesTheQueue) {
  set_today(40);
  const int lang = add_category("lang", no_parent);
  queue_entry* entry = queue_add("Hund", "dog", static_cast<std::uint16_t>(lang));
  queue_add("Katze", "cat", 0);
  // The grade becomes gr, the next repetition falls ivl days after today, the element heads the
  // list, and only this entry leaves the queue.
  const element* e = introduce_from_queue(4, entry);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->q, "Hund");
  EXPECT_EQ(e->a, "dog");
  EXPECT_EQ(e->ctgr, lang);
  EXPECT_EQ(e->gr, 4);
  EXPECT_EQ(e->tm_t_rpt, 40 + e->ivl);
  EXPECT_EQ(db.element_list, e);
  EXPECT_EQ(element_count(), 1u);
  ASSERT_EQ(queue_count(), 1u);
  EXPECT_EQ(db.queue_list->q, "Katze");
}

}  // namespace
}  // namespace mnemara
