/*
 * Tests for reviewing in a learning_session. A grade schedules the interval that was shown before
 * it, even after the network has trained. The last grade or addition can be cancelled, which
 * restores the schedule, the training cases, the queue entry or the typed texts. Undo ends when a
 * new review starts or when the graded element is deleted. Items skipped for the session stay out
 * until the review ends. The engine_fixture sets today to day 100 and supplies the element, queue
 * and count helpers, while schedule snapshots the scheduling fields so two whole schedules compare
 * at once.
 */
#include <chrono>
#include <vector>

#include "core/category_tree.h"
#include "core/database.h"
#include "core/element_list.h"
#include "core/queue.h"
#include "predict/case_store.h"
#include "session/learning_session.h"
#include "tests/session/recording_view.h"
#include "tests/support/database_fixture.h"

namespace mnemara {
namespace {

using testing::recording_view;

// Holds the scheduling fields of an element so that a before state and an after state compare in
// one EXPECT_EQ through the defaulted ==.
struct schedule {
  std::uint16_t tm_t_rpt, stm_t_rpt, l_ivl, rl_l_ivl, ivl, rp, gr;
  bool operator==(const schedule&) const = default;
};

// Copies the fields in declaration order; any field left out here would escape every schedule
// comparison.
schedule schedule_of(const element& e) {
  return {e.tm_t_rpt, e.stm_t_rpt, e.l_ivl, e.rl_l_ivl, e.ivl, e.rp, e.gr};
}

class session_review_test : public testing::engine_fixture {
 protected:
  // Every test runs on day 100, so elements added for day 100 are due today.
  session_review_test() { set_today(100); }

  // A reviewed element due today: 10 days scheduled, 3 repetitions.
  element* add_reviewed(const std::string& q) {
    element* e = add_element(100, 0, q);
    e->a = "answer of " + q;
    e->ivl = 10;
    e->stm_t_rpt = 100;
    e->rp = 3;
    e->gr = 4;
    return e;
  }

  recording_view view;
  learning_session session{view, text_language::english};
};

// The network trains while the user reads the answer: the grade still
// schedules what the grade buttons showed, for every kind of item.
TEST_F(session_review_test, GradesScheduleTheIntervalsShownThoughTheNetworkTrainedSince) {
  // Fills days 101 to 139 with day % 3 load elements, for example 2 on day 101, none on 102 and 1
  // on 103, so that the days ahead carry uneven loads.
  for (std::uint16_t day = 101; day < 140; ++day) {
    for (int k = 0; k < day % 3; ++k) add_element(day, 0, "load");
  }
  // Lets the network train for 2 ms between showing the intervals and grading.
  const auto train_a_while = [this] { session.train_for(std::chrono::milliseconds(2)); };
  for (std::uint16_t g = 0; g <= highest_grade; ++g) {
    SCOPED_TRACE(g);
    element* reviewed = add_reviewed("reviewed");
    // Due on day 90, so it is overdue; reposition_element is called after changing its days.
    reviewed->tm_t_rpt = reviewed->stm_t_rpt = 90;  // overdue
    reposition_element(reviewed);
    ASSERT_TRUE(session.start_review(review_mode::scheduled, std::nullopt, {}));
    ASSERT_EQ(session.current_element(), reviewed);
    // The intervals are taken before training; after training, the grade must still set ivl to the
    // entry for g.
    const grade_intervals for_reviewed = session.grade_intervals_now();
    train_a_while();
    session.grade_current(g);
    EXPECT_EQ(reviewed->ivl, for_reviewed[g]) << "reviewed";
    session.end_review();

    ASSERT_NE(session.add_to_queue("queued", "a", 0), nullptr);
    ASSERT_TRUE(session.start_review(review_mode::from_queue, std::nullopt, {}));
    const grade_intervals for_queued = session.grade_intervals_now();
    train_a_while();
    session.grade_current(g);
    session.end_review();

    // For a typed item the intervals are read with no review running, and add_item with grade g
    // must then match them.
    const grade_intervals for_typed = session.grade_intervals_now();
    train_a_while();
    const element* typed = session.add_item("typed", "a", 0, g);
    EXPECT_EQ(typed->ivl, for_typed[g]) << "typed";
    // One pass checks the queued element's interval, keeps the load elements and deletes the rest,
    // continuing from the pointer delete_element returns, so each grade starts again with only the
    // load.
    for (element* e = db.element_list; e;) {
      if (e->q == "queued") {
        EXPECT_EQ(e->ivl, for_queued[g]) << "queued";
      }
      e = e->q == "load" ? e->next : delete_element(e);
    }
  }
}

TEST_F(session_review_test, CancelLastGradeRestoresTheScheduleAndTheTrainingCase) {
  // Scheduled and forced reviews must both undo in the same way.
  for (const review_mode mode : {review_mode::scheduled, review_mode::forced}) {
    element* e = add_reviewed("only");
    const std::uint32_t cases_before = case_count();
    const schedule before = schedule_of(*e);
    ASSERT_TRUE(session.start_review(mode, std::nullopt, {}));
    ASSERT_EQ(session.current_element(), e);

    // A grade far from the schedule adds a training case.
    const bool more = session.grade_current(0);
    EXPECT_NE(schedule_of(*e), before);
    ASSERT_TRUE(session.can_cancel_last_grade());
    EXPECT_EQ(session.cancel_last_grade(), cancel_result::review_item_back);
    EXPECT_EQ(schedule_of(*e), before);
    // After the cancel, the element is back on day 100 as the only listed day.
    EXPECT_EQ(list_days(), std::vector<int>{100});
    EXPECT_EQ(case_count(), cases_before);
    EXPECT_EQ(session.current_element(), e);
    // The review mode stays the same even if the grade had ended the review; the message prints
    // whether it had.
    EXPECT_EQ(session.review(), mode) << "review ended: " << !more;
    EXPECT_FALSE(session.can_cancel_last_grade());
    session.end_review();
    delete_element(e);
  }
}

// The relearning answer after a blackout is cancelled like any grade, and
// the blackout's training case stays.
TEST_F(session_review_test, CancellingARelearningAnswerBringsTheFailureBack) {
  element* e = add_reviewed("only");
  ASSERT_TRUE(session.start_review(review_mode::scheduled, std::nullopt, {}));
  session.grade_current(0);
  // Grade 0 sets ivl to 0, so the same element stays current for relearning.
  ASSERT_EQ(e->ivl, 0) << "a blackout is due again today";
  ASSERT_EQ(session.current_element(), e);
  const schedule failed = schedule_of(*e);
  const std::uint32_t cases_after_failure = case_count();

  // Grade 5 on the relearning showing moves it to day 101; the cancel restores the failed schedule
  // from after grade 0, not the one from before the review, and keeps the blackout's case.
  session.grade_current(5);
  EXPECT_EQ(e->tm_t_rpt, 101);
  EXPECT_EQ(session.cancel_last_grade(), cancel_result::review_item_back);
  EXPECT_EQ(schedule_of(*e), failed);
  EXPECT_EQ(case_count(), cases_after_failure);
  EXPECT_EQ(session.current_element(), e);
}

TEST_F(session_review_test, StartingAReviewOrDeletingTheGradedElementEndsTheUndo) {
  element* graded = add_reviewed("graded");
  ASSERT_TRUE(session.start_review(review_mode::forced, std::nullopt, {}));
  session.grade_current(5);
  session.end_review();
  // Ending the review leaves the undo in place; only starting the next review ends it.
  ASSERT_TRUE(session.can_cancel_last_grade());
  queue_add("queued", "item", 0);
  ASSERT_TRUE(session.start_review(review_mode::from_queue, std::nullopt, {}));
  EXPECT_FALSE(session.can_cancel_last_grade());
  EXPECT_EQ(session.cancel_last_grade(), cancel_result::nothing);
  session.end_review();
  queue_remove(db.queue_list);

  // Deleting the graded element takes the grade's undo with it. Failed
  // today and failed again, it comes back at once.
  graded->ivl = 0;
  graded->gr = 1;
  // Failed and due today, so grade 0 keeps it as the current element, ready to be deleted.
  graded->tm_t_rpt = graded->stm_t_rpt = 100;
  reposition_element(graded);
  ASSERT_TRUE(session.start_review(review_mode::scheduled, std::nullopt, {}));
  session.grade_current(0);
  ASSERT_EQ(session.current_element(), graded);
  // delete_current removes the element and its undo together, leaving nothing to cancel and no
  // elements.
  session.delete_current();
  EXPECT_FALSE(session.can_cancel_last_grade());
  EXPECT_EQ(session.cancel_last_grade(), cancel_result::nothing);
  EXPECT_EQ(element_count(), 0u);
}

TEST_F(session_review_test, CancellingAQueueGradeQueuesTheItemAgain) {
  queue_add("queued question", "queued answer", 0);
  ASSERT_TRUE(session.start_review(review_mode::from_queue, std::nullopt, {}));
  // grade_current returns false because the only queued entry was graded; the entry becomes an
  // element and leaves the queue.
  EXPECT_FALSE(session.grade_current(4));
  EXPECT_EQ(element_count(), 1u);
  EXPECT_EQ(queue_count(), 0u);

  // The cancel removes the new element and puts the entry back in the queue as the current entry.
  EXPECT_EQ(session.cancel_last_grade(), cancel_result::review_item_back);
  EXPECT_EQ(element_count(), 0u);
  ASSERT_EQ(queue_count(), 1u);
  ASSERT_NE(session.current_entry(), nullptr);
  EXPECT_EQ(session.current_entry()->q.view(), "queued question");
  EXPECT_EQ(session.review(), review_mode::from_queue);
}

TEST_F(session_review_test, CancellingAnAdditionHandsTheTextsBack) {
  session.add_item("new question", "new answer", 0, 3);
  ASSERT_EQ(element_count(), 1u);
  // Cancelling an addition deletes the element and keeps its texts for taken_back_question and
  // taken_back_answer.
  EXPECT_EQ(session.cancel_last_grade(), cancel_result::added_item_back);
  EXPECT_EQ(element_count(), 0u);
  EXPECT_EQ(session.taken_back_question(), "new question");
  EXPECT_EQ(session.taken_back_answer(), "new answer");
}

TEST_F(session_review_test, SkippedForTheSessionStaysOutUntilTheReviewEnds) {
  struct case_t {
    bool skip_for_session;
    std::vector<int> days_during_review;
  };
  // Without skip_for_session the skipped element stays in the list during the review; with it, the
  // element is set aside. In both cases end_review brings the list back to two elements on day
  // 100.
  const case_t cases[] = {{false, {100, 100}}, {true, {100}}};
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.skip_for_session);
    add_reviewed("first");
    add_reviewed("second");
    review_settings settings;
    settings.skip_for_session = c.skip_for_session;
    ASSERT_TRUE(session.start_review(review_mode::scheduled, std::nullopt, settings));
    const element* skipped = session.current_element();
    ASSERT_TRUE(session.skip_current());
    EXPECT_NE(session.current_element(), skipped);
    EXPECT_EQ(list_days(), c.days_during_review);
    session.end_review();
    EXPECT_EQ(list_days(), (std::vector<int>{100, 100}));
    // The database is cleared and the root category recreated, so that the next case starts empty.
    testing::reset_database();
    create_root_category();
  }
}

}  // namespace
}  // namespace mnemara
