/*
 * Tests the scheduler: which element next_element offers, what grade_element does to an element's
 * fields, how previews match the grades that follow, and what restore_schedule, new_element and
 * compute_statistics produce. The fixture sets today to day 30 and due() adds an element whose
 * interval of 5 puts its last review five days before its due day. The recent ring in db and the
 * relearn-day setting are global, so tests clear the ring by hand between draws and the destructor
 * puts relearning back to today. Day numbers are 16-bit, and one test wraps them past 65535.
 */
#include "core/scheduling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "calendar/calendar.h"
#include "core/database.h"
#include "core/element_list.h"
#include "core/relearning.h"
#include "core/statistics.h"
#include "core/today.h"
#include "predict/case_store.h"
#include "predict/network.h"
#include "tests/support/database_fixture.h"

namespace mnemara {
namespace {

class scheduling_test : public testing::engine_fixture {
 protected:
  // Every expectation below counts days from 30, for example a due day of 33 with interval 5 means
  // a last review on day 28.
  scheduling_test() { set_today(30); }
  // set_relearn_day changes global state, so it is reset here in case a test switched it and then
  // failed.
  ~scheduling_test() override { set_relearn_day(relearn_day::today); }

  element* due(std::uint16_t day, const std::string& q, const std::string& a) {
    element* e = add_element(day, 0, q);
    e->a = a;
    // An interval of 5 lets a test work out the last review day as due day minus 5.
    e->ivl = 5;
    return e;
  }

  // Clearing the ring makes every due element a fresh candidate again, so repeated draws are
  // independent of earlier choices.
  static void forget_everything_shown() { db.recent_ring.fill(nullptr); }
};

TEST_F(scheduling_test, NothingDueGivesNone) {
  EXPECT_EQ(next_element(nullptr, false), nullptr);
  // Today is 30, so a day-31 element is not due; only the forced call, with true as its second
  // argument, returns it.
  due(31, "tomorrow", "a");
  EXPECT_EQ(next_element(nullptr, false), nullptr);
  EXPECT_NE(next_element(nullptr, true), nullptr) << "a forced review takes it";
}

TEST_F(scheduling_test, OnlyTheSevenEarliestCanBeChosen) {
  std::vector<element*> all;
  for (int i = 0; i < 20; ++i)
    all.push_back(
        due(static_cast<std::uint16_t>(i + 1), "q" + std::to_string(i), "a" + std::to_string(i)));
  std::set<element*> chosen;
  // Over 300 draws each of the seven earliest is expected to turn up at least once and nothing
  // later ever, since the sets must be equal.
  for (int i = 0; i < 300; ++i) {
    forget_everything_shown();
    chosen.insert(next_element(nullptr, false));
  }
  // Elements were added in day order, so the first seven pointers are those due on days 1 to 7.
  EXPECT_EQ(chosen, std::set<element*>(all.begin(), all.begin() + 7));
}

TEST_F(scheduling_test, ReversesOfRecentElementsComeLast) {
  element* shown = due(1, "X", "Y");
  remember_shown(shown);
  element* reverse = due(2, "Y", "X");    // class C
  element* crosswise = due(3, "Y", "Z");  // class B
  // The shown element itself is recent, so the choice is between the reverse and the crosswise
  // one, and the test expects the crosswise one.
  EXPECT_EQ(next_element(nullptr, false), crosswise);
  remember_shown(crosswise);  // already done by next_element; stays once
  // Now both the shown and the crosswise one are recent: only the reverse is
  // left, in class C.
  EXPECT_EQ(next_element(nullptr, false), reverse);
  const element* plain = due(4, "P", "Q");  // class A beats it all
  forget_everything_shown();
  remember_shown(shown);
  // P/Q shares no text with X/Y, so although it is due later than the reverse it is the one taken.
  EXPECT_EQ(next_element(nullptr, false), plain);
}

TEST_F(scheduling_test, AllRecentlyShownGivesTheOneShownLongestAgo) {
  element* first = due(1, "a", "1");
  element* second = due(2, "b", "2");
  // second goes into the ring first and so is the one shown longest ago.
  remember_shown(second);
  remember_shown(first);
  EXPECT_EQ(next_element(nullptr, false), second);
  // After second is offered it counts as the newest shown, which leaves first as the oldest.
  EXPECT_EQ(next_element(nullptr, false), first);
  // One set aside by the review screen is passed over.
  unlink_element(second);
  EXPECT_EQ(next_element(nullptr, false), first);
  // Puts second back so the list is whole again when the fixture ends.
  insert_element(second);
}

TEST_F(scheduling_test, ANewElementToRelearnComesFirstAfterThreeMinutes) {
  // Eight earlier elements on days 1 to 8 keep the day-30 element out of the seven earliest.
  for (int i = 0; i < 8; ++i) due(static_cast<std::uint16_t>(i + 1), "q" + std::to_string(i), "a");
  element* relearn = due(30, "new", "item");
  relearn->ivl = 0;
  // The id holds the creation time in seconds, so 179 seconds is just short of three minutes.
  relearn->id = static_cast<std::uint32_t>(clock.now() - 179);
  for (int i = 0; i < 50; ++i) {
    forget_everything_shown();
    EXPECT_NE(next_element(nullptr, false), relearn) << "it is not among the 7 earliest yet";
  }
  // At 180 seconds, three minutes, the element is taken ahead of the earlier ones.
  relearn->id = static_cast<std::uint32_t>(clock.now() - 180);
  forget_everything_shown();
  EXPECT_EQ(next_element(nullptr, false), relearn);
}

TEST_F(scheduling_test, SelectionLimitsTheChoice) {
  const int other = add_category("other", 0);
  due(1, "root item", "a");
  element* wanted = add_element(2, static_cast<std::uint16_t>(other), "other item");
  // Restricts the choice to category other, so the root category's element on day 1 is never
  // offered even though it is due earlier.
  const category_selection only_other{other, -1};
  for (int i = 0; i < 10; ++i) {
    forget_everything_shown();
    EXPECT_EQ(next_element(&only_other, false), wanted);
  }
}

TEST_F(scheduling_test, GradingOnTheDueDayCountsARepetition) {
  element* e = due(30, "q", "a");  // last review on day 25
  e->stm_t_rpt = 30;
  e->rp = 4;
  // The returned interval is used below to check the new due days.
  const std::uint16_t n = grade_element(e, 4);
  EXPECT_EQ(e->rp, 5);
  EXPECT_EQ(e->gr, 4);
  EXPECT_EQ(e->ivl, n);
  EXPECT_EQ(e->tm_t_rpt, 30 + n);
  EXPECT_EQ(e->stm_t_rpt, e->tm_t_rpt);
  // Both last-interval fields become 5, the days from the last review on 25 to today 30.
  EXPECT_EQ(e->l_ivl, 5);
  EXPECT_EQ(e->rl_l_ivl, 5);
  EXPECT_EQ(db.element_list, e) << "the only element";

  element* veteran = due(30, "v", "a");
  veteran->stm_t_rpt = 30;
  veteran->rp = 127;
  grade_element(veteran, 5);
  // rp is expected to stay at 127 instead of going on to 128.
  EXPECT_EQ(veteran->rp, 127);
}

// What a grade would schedule, asked before it is given, is what it then
// schedules; asking draws no number for good and adds no training case.
TEST_F(scheduling_test, ThePreviewOfEachGradeIsWhatGradingSchedules) {
  for (std::uint16_t day = 28; day < 50; ++day) {
    // Adds day % 4 elements on each day from 28 to 49, for example 2 on day 30 and 3 on day 31, so
    // the days are loaded unevenly.
    for (int k = 0; k < day % 4; ++k) due(day, "load", "a");
  }
  struct history {
    const char* name;
    std::uint16_t next, scheduled, interval, repetitions, last_grade;
  };
  const history histories[] = {
      {"due today", 30, 30, 5, 3, 4},       {"overdue", 20, 20, 10, 5, 3},
      {"early", 40, 40, 20, 2, 5},          {"failed today", 30, 30, 0, 3, 1},
      {"long interval", 30, 30, 400, 9, 5},
  };
  for (const relearn_day when : {relearn_day::today, relearn_day::tomorrow}) {
    set_relearn_day(when);
    for (const history& h : histories) {
      for (std::uint16_t g = 0; g <= highest_grade; ++g) {
        SCOPED_TRACE(std::string(h.name) + " grade " + std::to_string(g));
        element* e = due(h.next, "q", "a");
        e->stm_t_rpt = h.scheduled;
        e->ivl = h.interval;
        e->l_ivl = e->rl_l_ivl = 8;
        e->rp = h.repetitions;
        e->gr = h.last_grade;
        const std::uint32_t cases = case_count();
        const grade_intervals preview = preview_intervals(*e);
        // A second preview must equal the first; were a random number drawn and kept, the two
        // could differ.
        EXPECT_EQ(preview_intervals(*e), preview) << "no draw is kept";
        EXPECT_EQ(case_count(), cases);
        // The grade must then give exactly the interval that was previewed for it.
        EXPECT_EQ(grade_element(e, g), preview[g]);
        EXPECT_EQ(e->ivl, preview[g]);
      }
    }
    for (std::uint16_t g = 0; g <= highest_grade; ++g) {
      const grade_intervals preview = preview_first_intervals();
      // new_element is checked against preview_first_intervals grade by grade, under both
      // relearn-day settings.
      EXPECT_EQ(new_element(g, "new", "a", 0)->ivl, preview[g]) << g;
    }
  }
}

TEST_F(scheduling_test, GradesWhenTheDatabaseStartsInTheFuture) {
  for (const int ahead : {30, 47}) {
    SCOPED_TRACE(ahead);
    testing::reset_database();
    // Puts the database's start 30 or 47 days ahead, so today's number is small while older
    // elements sit at days such as 65530 and 65535.
    start_ahead(ahead);
    const std::uint16_t today = get_today();
    for (std::uint16_t day : {65530, 65535, 0, 3, 10, 25}) due(day, "busy", "a");
    for (std::uint16_t scheduled : {10, 20, 30, 45}) {
      for (std::uint16_t grade = 0; grade <= 5; ++grade) {
        element* e = due(today, "q", "a");
        e->stm_t_rpt = today;
        e->ivl = e->l_ivl = e->rl_l_ivl = scheduled;
        e->rp = 3;
        const std::uint16_t n = grade_element(e, grade);
        // Today plus the interval is compared after truncation to 16 bits, so a sum past 65535
        // wraps as the field does.
        EXPECT_EQ(e->tm_t_rpt, static_cast<std::uint16_t>(today + n));
      }
    }
    // The test expects 30 days listed in ascending order even with wrapped day numbers in the
    // database.
    const std::vector<int> days = list_days();
    EXPECT_EQ(days.size(), 30u);
    EXPECT_TRUE(std::is_sorted(days.begin(), days.end()));
  }
}

TEST_F(scheduling_test, AnEarlyGradeKeepsRepetitionsAndScheduledDay) {
  element* e = due(33, "q", "a");  // scheduled for day 33, last review day 28
  e->stm_t_rpt = 33;
  e->rp = 2;
  grade_element(e, 3);
  EXPECT_EQ(e->rp, 2);
  EXPECT_EQ(e->stm_t_rpt, 33);
  // Today 30 minus the last review on day 28 gives 2.
  EXPECT_EQ(e->rl_l_ivl, 2) << "days that really passed since day 28";
}

// An answer on the day of a failure that left interval 0 relearns the item:
// no repetition, the failure's history and grade stay, tomorrow once
// recalled. Anything else is an ordinary grade.
TEST_F(scheduling_test, AnswersOnTheDayOfAFailureRelearnTheItem) {
  struct case_t {
    const char* name;
    std::uint16_t ivl, tm_t_rpt, gr, grade;
    bool relearnt;
    std::uint16_t n;  // expected for a relearning answer
  };
  // The first three cases were failed today (scheduled day 30, interval 0, a failing grade below
  // 3) and are relearnt. The other three are ordinary grades: a failure on day 29, interval 0
  // after a pass with grade 3, and a day-32 element answered early.
  const case_t cases[] = {
      {"blackout, recalled once shown", 0, 30, 0, 5, true, 1},
      {"almost, recalled with effort", 0, 30, 2, 3, true, 1},
      {"failed again", 0, 30, 0, 1, true, 0},
      {"failed yesterday, answered today", 0, 29, 0, 5, false, 0},
      {"passed with interval 0", 0, 30, 3, 5, false, 0},
      {"failed with a later day, answered early", 2, 32, 1, 5, false, 0},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    testing::reset_database();
    set_today(30);
    element* e = due(c.tm_t_rpt, "q", "a");
    e->ivl = c.ivl;
    e->stm_t_rpt = c.tm_t_rpt;
    e->gr = c.gr;
    e->l_ivl = 12;
    e->rl_l_ivl = 14;
    e->rp = 5;
    // The copy keeps the fields from before the grade so each expectation can compare against
    // them.
    const element before = *e;
    const std::uint16_t n = grade_element(e, c.grade);
    EXPECT_EQ(e->ivl, n);
    EXPECT_EQ(e->tm_t_rpt, 30 + n);
    // The scheduled day moves to today plus n only when it was not after today; the early case
    // keeps day 32.
    EXPECT_EQ(e->stm_t_rpt, before.stm_t_rpt <= 30 ? 30 + n : before.stm_t_rpt);
    if (c.relearnt) {
      EXPECT_EQ(n, c.n);
      EXPECT_EQ(e->gr, before.gr);
      EXPECT_EQ(e->l_ivl, 12);
      EXPECT_EQ(e->rl_l_ivl, 14);
      EXPECT_EQ(e->rp, 5);
    } else {
      EXPECT_EQ(e->gr, c.grade);
      EXPECT_EQ(e->l_ivl, c.ivl);
      // For an ordinary grade this is the number of days since the last review, for example 0 - 29
      // + 30 = 1 for the failure yesterday and 2 - 32 + 30 = 0 for the early answer.
      EXPECT_EQ(e->rl_l_ivl, c.ivl - c.tm_t_rpt + 30);
    }
  }
}

TEST_F(scheduling_test, ANewItemFailedAtFirstSightIsRelearntForTomorrow) {
  element* e = new_element(2, "q", "a", 0);
  // A grade of 2 at first sight leaves the new element due today.
  ASSERT_EQ(e->tm_t_rpt, 30);
  EXPECT_EQ(grade_element(e, 4), 1);
  EXPECT_EQ(e->tm_t_rpt, 31);
  // The grade of 4 given while relearning leaves the grade of 2 and the repetition count of 0
  // unchanged.
  EXPECT_EQ(e->gr, 2);
  EXPECT_EQ(e->rp, 0);
}

// With failures kept for tomorrow, nothing failed is due again today, and a
// longer answer of the network stands.
TEST_F(scheduling_test, FailuresKeptForTomorrowAreNeverDueToday) {
  set_relearn_day(relearn_day::tomorrow);
  for (std::uint16_t grade = 0; grade <= 2; ++grade) {
    SCOPED_TRACE(grade);
    // In the tomorrow mode even a new element failed at first sight is due on day 31.
    EXPECT_EQ(new_element(grade, "new", "a", 0)->tm_t_rpt, 31);
    element* failed_before = due(30, "relearnt", "a");
    failed_before->ivl = 0;
    failed_before->gr = 0;
    EXPECT_EQ(grade_element(failed_before, grade), 1) << "failed again";
    element* reviewed = due(30, "reviewed", "a");
    reviewed->stm_t_rpt = 30;
    reviewed->ivl = reviewed->l_ivl = reviewed->rl_l_ivl = 400;
    reviewed->rp = 6;
    reviewed->gr = 4;
    // For an element with a 400-day interval the test expects more than 1 day even after a failing
    // grade.
    EXPECT_GT(grade_element(reviewed, grade), 1);
  }
}

TEST_F(scheduling_test, RestoreScheduleUndoesAGrade) {
  element* other = due(31, "o", "a");
  element* e = due(30, "q", "a");
  e->stm_t_rpt = 30;
  // Only the scheduling fields are copied, so the restore is checked against a copy without texts.
  const element saved = [&] {
    element copy;
    copy.tm_t_rpt = e->tm_t_rpt;
    copy.stm_t_rpt = e->stm_t_rpt;
    copy.ivl = e->ivl;
    copy.rp = e->rp;
    copy.gr = e->gr;
    return copy;
  }();
  grade_element(e, 5);
  ASSERT_NE(e->tm_t_rpt, 30);
  // After grade 5 moved the element later in the list, the restore must put it back in front of
  // the day-31 element.
  EXPECT_EQ(restore_schedule(e, saved), e);
  EXPECT_EQ(e->tm_t_rpt, 30);
  EXPECT_EQ(e->ivl, 5);
  EXPECT_EQ(e->rp, 0);
  EXPECT_EQ(e->q, "q");
  EXPECT_EQ(db.element_list, e);
  EXPECT_EQ(e->next, other);
}

TEST_F(scheduling_test, NewElementsAreDueAfterTheirFirstInterval) {
  const std::string long_text(9000, 'x');
  element* e = new_element(5, long_text, "answer", 0);
  // 9000 bytes of question are stored as 8190.
  EXPECT_EQ(e->q.size(), 8190u);
  EXPECT_EQ(e->gr, 5);
  EXPECT_EQ(e->tm_t_rpt, 30 + e->ivl);
  EXPECT_EQ(e->stm_t_rpt, e->tm_t_rpt);
  // The id is the creation time in seconds from the test clock.
  EXPECT_EQ(e->id, static_cast<std::uint32_t>(clock.now()));
  EXPECT_EQ(element_count(), 1u);
  EXPECT_EQ(new_element(0, "q", "a", 0)->tm_t_rpt, 30) << "a failed new item is due today";
}

TEST_F(scheduling_test, Statistics) {
  db_statistics s;
  compute_statistics(s);
  EXPECT_EQ(s.elements, 0u);
  // An empty database already has one category and, through builtin_count, the built-in training
  // cases.
  EXPECT_EQ(s.categories, 1u);
  EXPECT_EQ(s.min_ivl, 0);
  EXPECT_EQ(s.ann_cases, builtin_count());
  EXPECT_GT(s.test_error, 0.0f);

  // With today 30 the due() interval of 5 gives a, and b gets interval 20; a has grade 5 and 3
  // repetitions, b grade 1 and 1 repetition.
  element* a = due(30, "a", "1");
  a->gr = 5;
  a->rp = 3;
  a->l_ivl = 4;
  element* b = due(40, "b", "2");
  b->ivl = 20;
  b->gr = 1;
  b->rp = 1;
  compute_statistics(s);
  EXPECT_EQ(s.elements, 2u);
  EXPECT_EQ(s.today, 30);
  EXPECT_EQ(s.max_ivl, 20);
  EXPECT_EQ(s.min_ivl, 5);
  // (5 + 20) / 2 is 12.5 and is expected as 12.
  EXPECT_EQ(s.avg_ivl, 12);
  EXPECT_EQ(s.max_l_ivl, 4);
  EXPECT_EQ(s.min_l_ivl, 0);
  EXPECT_EQ(s.max_rp, 3);
  EXPECT_EQ(s.total_rp, 4u);
  // The averages are (5 + 1) / 2 = 3 for grades and (3 + 1) / 2 = 2 for repetitions.
  EXPECT_FLOAT_EQ(s.avg_gr, 3.0f);
  EXPECT_FLOAT_EQ(s.avg_rp, 2.0f);
  // One of the two elements, a with grade 5, counts as good.
  EXPECT_FLOAT_EQ(s.good_percent, 50.0f);
  // Two elements over the 30 days since the start.
  EXPECT_FLOAT_EQ(s.per_day, 2.0f / 30.0f);
  EXPECT_EQ(s.time_of_start, db.time_of_start);
}

}  // namespace
}  // namespace mnemara
