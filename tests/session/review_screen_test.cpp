/*
 * Drives the review screen through a fixture whose fake view records everything the screen shows:
 * the panes, the title, which controls are visible or enabled, the focus, the timers, the training
 * runs and the questions it asks. Each test fills a database with add_due and queue_add, then
 * calls open. It steps the screen with start_review, press_ok, grade, skip, stop,
 * cancel_last_grade, request_delete and key, and checks the view after each step. Block timers
 * never run on their own: fire ends one, and `now` moves the clock for the key filter. Looping
 * tests call reset_database and create_root_category for each case, then open and close the screen
 * around it.
 */
#include "session/review_screen.h"

#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/category_tree.h"
#include "core/database.h"
#include "core/element_list.h"
#include "core/queue.h"
#include "predict/network.h"
#include "tests/session/review_screen_fixture.h"

namespace mnemara {
namespace {

using std::chrono::milliseconds;
using testing::review_screen_fixture;

// An empty subclass gives these tests their own name over the shared fixture.
class review_screen_test : public review_screen_fixture {};

// An empty database's status says how to begin, in the view's own words,
// above the folder line; an item in the queue ends that, as does one in
// learning.
TEST_F(review_screen_test, AnEmptyDatabaseSaysHowToBegin) {
  // The cases build on each other: none adds nothing, queued adds one queue item, and learning_too
  // adds one due element.
  enum class content { none, queued, learning_too };
  for (const content c : {content::none, content::queued, content::learning_too}) {
    SCOPED_TRACE(static_cast<int>(c));
    if (c == content::queued) queue_add("q", "a", 0);
    if (c == content::learning_too) add_due("q", "a");
    // The view supplies the hint text itself, so the test can tell whether the screen placed it in
    // the status.
    view.steps = "Press Insert.";
    open();
    // The blank line before the hint and the newline after it place it as its own paragraph, above
    // the folder line.
    const bool said = view.question_pane.find("\n\nPress Insert.\n") != std::string::npos;
    EXPECT_EQ(said, c == content::none) << view.question_pane;
    // Entering adding mode and stopping again must rebuild the status under the same rule.
    screen->start_adding(false);
    screen->stop();
    EXPECT_EQ(view.question_pane.find("Press Insert.") != std::string::npos, c == content::none);
    close();
  }
}

// The status text without its last line, the open data directory.
std::string without_folder_line(const std::string& status) {
  // rfind gives npos when there is no newline, and substr(0, npos) then keeps the whole text. For
  // "A\nB\nC" the result is "A\nB".
  return status.substr(0, status.rfind('\n'));
}

TEST_F(review_screen_test, ScheduledReviewGoesFromQuestionToAnswerToItsEndMessage) {
  add_due("first", "answer 1");
  add_due("second", "answer 2");
  open();
  // With two due elements the scheduled button is enabled at once after open, and it holds the
  // focus.
  ASSERT_TRUE(view.enabled(screen_control::scheduled_button));
  EXPECT_EQ(view.focused, screen_control::scheduled_button);

  screen->start_review(review_mode::scheduled, false);
  EXPECT_EQ(screen->state(), ScreenState::Scheduled);
  // The count in the title includes the item on screen, so two due elements show (2).
  EXPECT_EQ(view.title, "Mnemara (2)");
  EXPECT_FALSE(view.visible(screen_control::scheduled_button));
  EXPECT_TRUE(view.visible(screen_control::answer_pane));
  EXPECT_TRUE(view.menu_enabled(menu_button::skip));
  EXPECT_TRUE(view.menu_enabled(menu_button::stop));
  EXPECT_TRUE(view.question_pane == "first" || view.question_pane == "second");
  // Starting a mode does not train.
  EXPECT_TRUE(view.training.empty());

  // The OK button is held back for blockbuttons.
  EXPECT_TRUE(view.visible(screen_control::ok_button));
  // The OK button is shown but stays disabled until the ok block timer fires, and the fixture's
  // settings give that timer 350 ms.
  EXPECT_FALSE(view.enabled(screen_control::ok_button));
  EXPECT_EQ(view.timers.at(block_timer::ok), milliseconds(350));
  // A press while OK is blocked does nothing: the answer pane stays empty.
  screen->press_ok(false);
  EXPECT_EQ(view.answer_pane, "");
  // Ending the block enables OK and moves the focus onto it.
  fire(block_timer::ok);
  EXPECT_EQ(view.focused, screen_control::ok_button);
  screen->press_ok(false);
  // The test does not fix which of the two elements comes first, so the expected answer follows
  // whichever question is on screen.
  EXPECT_EQ(view.answer_pane, "answer " + std::string(view.question_pane == "first" ? "1" : "2"));
  EXPECT_FALSE(view.visible(screen_control::ok_button));
  // After the reveal the grade buttons appear but stay blocked, and the reveal starts exactly one
  // training run of 250 ms.
  EXPECT_EQ(view.grades_visible(), true);
  EXPECT_EQ(view.grades_enabled(), false);
  EXPECT_EQ(view.training, std::vector<long>{250});

  // screen->grade is ignored while the grade block runs, so the title still counts two.
  screen->grade(4);  // still blocked
  EXPECT_EQ(view.title, "Mnemara (2)");
  // The fixture's grade helper does take effect: the count drops, the panes clear for the next
  // question, and a second training run is recorded.
  grade(4);
  EXPECT_EQ(view.title, "Mnemara (1)");
  EXPECT_EQ(view.answer_pane, "");
  EXPECT_EQ(view.grades_visible(), false);
  EXPECT_EQ(view.training, (std::vector<long>{250, 250}));

  // Grading the last element returns to Idle and replaces the question pane with the end message
  // and the counts.
  reveal();
  grade(4);
  EXPECT_EQ(screen->state(), ScreenState::Idle);
  EXPECT_EQ(without_folder_line(view.question_pane),
            "No more scheduled reviews for today.\nReviews for today: 0\nTotal items: 2\nQueue: "
            "0\nDays: 100");
  EXPECT_EQ(view.title, "Mnemara");
  EXPECT_FALSE(view.visible(screen_control::answer_pane));
  EXPECT_FALSE(view.menu_enabled(menu_button::skip));
  EXPECT_FALSE(view.menu_enabled(menu_button::stop));
  // Idle again: the mode buttons wait for their timer, then follow the counts.
  EXPECT_TRUE(view.visible(screen_control::scheduled_button));
  // Back in Idle, the mode buttons stay disabled until the modes timer fires. After that, each one
  // follows its count: nothing is due and the queue is empty, so scheduled and queue stay off
  // while add and forced turn on.
  EXPECT_FALSE(view.enabled(screen_control::add_button));
  fire(block_timer::modes);
  EXPECT_TRUE(view.enabled(screen_control::add_button));
  EXPECT_TRUE(view.enabled(screen_control::forced_button));
  EXPECT_FALSE(view.enabled(screen_control::scheduled_button));
  EXPECT_FALSE(view.enabled(screen_control::queue_button));
  EXPECT_EQ(view.focused, screen_control::add_button);
}

// One row of the end-message table: a trace label, the screen language, the review mode, the
// category choice the fake dialog returns, and the expected first status line.
struct end_case {
  const char* what;
  text_language language;
  review_mode mode;
  std::optional<category_selection> filter;  // chosen after a long press
  const char* message;
};

// A forced review offers the same element again, so only skips and deletions
// end it (below).
TEST_F(review_screen_test, GradingTheLastItemEndsWithTheMessageOfItsModeAndFilter) {
  // With one selected id before the -1 the wording says "category", and with two it says
  // "categories". The Polish queue message has no final period.
  const end_case cases[] = {
      {"scheduled, Polish", text_language::polish, review_mode::scheduled, std::nullopt,
       "Nie ma więcej powtórek na dziś."},
      {"queue", text_language::english, review_mode::from_queue, std::nullopt,
       "No more items in the queue."},
      {"queue, one category", text_language::english, review_mode::from_queue,
       category_selection{1, -1}, "No more items in queue in the selected category."},
      {"queue, two categories", text_language::english, review_mode::from_queue,
       category_selection{1, 0, -1}, "No more items in queue in the selected categories."},
      {"queue, one category, Polish", text_language::polish, review_mode::from_queue,
       category_selection{1, -1}, "Nie ma więcej jednostek w kolejce w wybranej kategorii"},
  };
  for (const end_case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from an empty database with a root category and a child "one". The queue
    // item goes into category 1, and the due element stays in the root.
    testing::reset_database();
    create_root_category();
    add_category("one", 0);
    if (c.mode == review_mode::from_queue)
      queue_add("new", "item", 1);
    else
      add_due("only", "one");
    open(c.language);
    // The fake dialog returns this selection. Passing true to start_review stands for the long
    // press that opens the dialog, so the dialog is counted once only when a filter is set.
    view.categories.filter = c.filter;
    screen->start_review(c.mode, c.filter.has_value());
    EXPECT_EQ(view.category_dialogs, c.filter ? 1 : 0);
    ASSERT_NE(screen->state(), ScreenState::Idle);
    reveal();
    grade(5);
    EXPECT_EQ(screen->state(), ScreenState::Idle);
    EXPECT_EQ(first_line(view.question_pane), c.message);
    close();
  }
}

// One skip case: a trace label, the review mode, the skip_for_session setting, and the message
// expected once the skip leaves nothing to show.
struct skip_case {
  const char* what;
  review_mode mode;
  bool skip_for_session;
  const char* message;
};

// The only candidate is the skipped one: the review ends, and the element is
// due as before.
TEST_F(review_screen_test, SkippingTheOnlyItemEndsTheReviewAndKeepsItInItsPlace) {
  // Both skip settings give the same scheduled message here, because the skipped element is the
  // only candidate either way.
  const skip_case cases[] = {
      {"skipmode 0", review_mode::scheduled, false,
       "Only skipped items are left; they wait for your next review."},
      {"skipmode 1", review_mode::scheduled, true,
       "Only skipped items are left; they wait for your next review."},
      {"forced", review_mode::forced, false, "No more items in the selected caetgories."},
      {"queue", review_mode::from_queue, false, "No more items in queue."},
      {"queue, skipmode 1", review_mode::from_queue, true, "No more items in queue."},
  };
  for (const skip_case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::reset_database();
    create_root_category();
    // Each case has one due element and one queued item, so every mode has exactly one candidate
    // to skip.
    add_due("only", "one");
    queue_add("queued", "item", 0);
    review_screen_settings settings;
    settings.review.skip_for_session = c.skip_for_session;
    open(text_language::english, settings);
    screen->start_review(c.mode, false);
    ASSERT_NE(screen->state(), ScreenState::Idle);
    // A skip with nothing else to offer ends the review at once, without any grade.
    screen->skip();
    EXPECT_EQ(screen->state(), ScreenState::Idle);
    EXPECT_EQ(first_line(view.question_pane), c.message);
    // The skipped element keeps its day and stays due, and the queue still holds the one queued
    // item, its question unchanged.
    EXPECT_EQ(list_days(), std::vector<int>{100});
    EXPECT_EQ(count_due(0, nullptr), 1u);
    ASSERT_EQ(queue_count(), 1u);
    EXPECT_EQ(db.queue_list->q.view(), "queued");
    close();
  }
}

// With skip_for_session, a skipped element leaves the title count and the list that list_days
// reads for the rest of the review.
TEST_F(review_screen_test, SkipForTheSessionTakesTheElementOutOfTheTitleCount) {
  add_due("first", "1");
  add_due("second", "2");
  review_screen_settings settings;
  settings.review.skip_for_session = true;
  open(text_language::english, settings);
  screen->start_review(review_mode::scheduled, false);
  const std::string skipped = view.question_pane;
  screen->skip();
  // With two due elements, the skip moves straight on to the other one.
  EXPECT_NE(view.question_pane, skipped);
  EXPECT_EQ(view.title, "Mnemara (1)");
  // Until the review stops, list_days shows only the element still in play. Stopping puts the
  // skipped one back with its day unchanged.
  EXPECT_EQ(list_days(), std::vector<int>{100});
  screen->stop();
  EXPECT_EQ(list_days(), (std::vector<int>{100, 100}));
}

// With mixreviewsfromdifcats off a review stays in the lowest category with
// due elements, and a skip moves past an element that keeps coming back.
TEST_F(review_screen_test, UnmixedReviewTakesTheLowestCategoryFirst) {
  // The five categories are children of the root. The third argument of add_due is the category
  // id, and the fourth is the repetition day.
  for (const char* name : {"c1", "c2", "c3", "c4", "c5"}) add_category(name, 0);
  // Overdue and first in the list, yet in the higher category.
  add_due("in five", "5", 5, 95);
  add_due("in two", "2", 2);
  review_screen_settings settings;
  settings.review.mix_categories = false;
  open(text_language::english, settings);

  screen->start_review(review_mode::scheduled, false);
  // "in two" comes first even though "in five" was added earlier and is overdue, because category
  // 2 is lower than category 5.
  EXPECT_EQ(view.question_pane, "in two");
  reveal();
  grade(5);
  // Once category 2 has no more due elements, the review moves on to the next category that has
  // one.
  EXPECT_EQ(view.question_pane, "in five");
  screen->stop();

  add_due("again in two", "2", 2);
  // After stop, the mode buttons wait for the modes timer, so it must fire before a new review can
  // start.
  fire(block_timer::modes);
  screen->start_review(review_mode::scheduled, false);
  EXPECT_EQ(view.question_pane, "again in two");
  // The skip leaves category 2 for this review, so the skipped element does not come straight
  // back.
  screen->skip();
  EXPECT_EQ(view.question_pane, "in five");
}

// One hint case: the answer text, and what the answer pane shows after each hint press, one entry
// per byte.
struct hint_case {
  const char* answer;
  std::vector<std::string> shown;  // after each hint; the last one reveals
};

TEST_F(review_screen_test, HintsRevealTheAnswerByteByByteWithoutCuttingALetter) {
  // The second answer is four bytes, because the middle letter takes two bytes in UTF-8. After the
  // second hint only the first byte of that letter is uncovered, so the pane still shows "a"
  // rather than half a letter.
  const hint_case cases[] = {
      {"xyz", {"x", "xy", "xyz"}},
      {"a\xc4\x85"
       "b",
       {"a", "a", "a\xc4\x85",
        "a\xc4\x85"
        "b"}},  // "aąb"
  };
  // On battery power the training run after a reveal lasts 100 ms instead of 250 ms.
  power = platform::power_source::battery;
  for (const hint_case& c : cases) {
    SCOPED_TRACE(c.answer);
    testing::reset_database();
    create_root_category();
    add_due("question", c.answer);
    open();
    screen->start_review(review_mode::scheduled, false);
    // Ending the ok block first lets press_ok(true) act as a hint press.
    fire(block_timer::ok);
    for (std::size_t i = 0; i < c.shown.size(); ++i) {
      screen->press_ok(true);
      EXPECT_EQ(view.answer_pane, c.shown[i]) << "hint " << i + 1;
      const bool last = i + 1 == c.shown.size();
      // OK stays visible until the last hint uncovers the whole answer, and only then do the grade
      // buttons appear.
      EXPECT_EQ(view.visible(screen_control::ok_button), !last);
      EXPECT_EQ(view.grades_visible(), last);
    }
    // Only the revealed answer trains, on battery for 100 ms.
    EXPECT_EQ(view.training, std::vector<long>{100});
    close();
  }
}

// A grade taken back from Idle returns the screen to the mode it left, with the element and its
// answer shown again.
TEST_F(review_screen_test, CancelLastGradeFromIdleBringsTheElementBackWithItsAnswer) {
  element* e = add_due("only", "one");
  open();
  screen->start_review(review_mode::scheduled, false);
  reveal();
  grade(1);
  ASSERT_EQ(screen->state(), ScreenState::Idle);
  // The grade moved the element's repetition day away from 100. The cancel must restore exactly
  // that value.
  ASSERT_NE(e->tm_t_rpt, 100);
  EXPECT_TRUE(screen->edit_menu().cancel_enabled);
  const std::size_t trained = view.training.size();

  screen->cancel_last_grade();
  EXPECT_EQ(screen->state(), ScreenState::Scheduled);
  EXPECT_EQ(e->tm_t_rpt, 100);
  EXPECT_EQ(view.title, "Mnemara (1)");
  EXPECT_EQ(view.question_pane, "only");
  EXPECT_EQ(view.answer_pane, "one");
  EXPECT_FALSE(view.visible(screen_control::scheduled_button));
  EXPECT_FALSE(view.visible(screen_control::ok_button));
  EXPECT_TRUE(view.menu_enabled(menu_button::skip));
  // Ready for a new grade, after the block delay; a cancel does not train.
  EXPECT_EQ(view.grades_visible(), true);
  EXPECT_EQ(view.grades_enabled(), false);
  EXPECT_EQ(view.training.size(), trained);
  EXPECT_FALSE(screen->edit_menu().cancel_enabled);
  grade(5);
  EXPECT_EQ(screen->state(), ScreenState::Idle);
}

// Every review mode counts what is left, the item on screen included, and
// a grade taken back during the review counts again.
TEST_F(review_screen_test, TheTitleCountsWhatIsLeftInEveryModeAndAfterACancel) {
  // Three due elements and three queued items give each of the three modes three candidates.
  for (const review_mode mode :
       {review_mode::scheduled, review_mode::forced, review_mode::from_queue}) {
    SCOPED_TRACE(static_cast<int>(mode));
    testing::reset_database();
    create_root_category();
    for (const char* q : {"a", "b", "c"}) {
      add_due(q, "x");
      queue_add(std::string("queued ") + q, "x", 0);
    }
    open();
    screen->start_review(mode, false);
    EXPECT_EQ(view.title, "Mnemara (3)");
    reveal();
    grade(5);
    EXPECT_EQ(view.title, "Mnemara (2)");
    screen->cancel_last_grade();
    EXPECT_EQ(view.title, "Mnemara (3)");
    // left_in_title must agree with the number in the title.
    EXPECT_EQ(screen->left_in_title(), 3u);
    close();
  }
}

// Each item of a forced review comes once, however often failed, and the
// review then ends with its message; the items are all back afterwards.
TEST_F(review_screen_test, AForcedReviewShowsEachItemOnceAndEnds) {
  // A forced review of four due elements, capped at ten steps in case it never ends.
  for (const char* q : {"a", "b", "c", "d"}) add_due(q, "x");
  open();
  screen->start_review(review_mode::forced, false);
  std::set<std::string> shown;
  for (int step = 0; step < 10 && screen->state() == ScreenState::Forced; ++step) {
    // insert reports false for a repeat, which would mean an item was shown twice.
    EXPECT_TRUE(shown.insert(view.question_pane).second) << view.question_pane;
    reveal();
    // The grades alternate between a fail and a pass, so failed items also get the chance to come
    // back.
    grade(step % 2 == 0 ? 0 : 5);
  }
  EXPECT_EQ(shown.size(), 4u);
  EXPECT_EQ(screen->state(), ScreenState::Idle);
  EXPECT_EQ(first_line(view.question_pane), "No more items.");
  // The forced review deletes nothing: all four elements remain and each still has a day in the
  // list.
  EXPECT_EQ(element_count(), 4u);
  EXPECT_EQ(list_days().size(), 4u);
}

// A key pressed while the buttons wait out their block acts at once, unless
// it is the key that made the step before (a bounce, a key held down).
TEST_F(review_screen_test, OnlyTheKeyOfTheLastStepWaitsForTheBlock) {
  add_due("first", "1");
  add_due("second", "2");
  open();
  screen->start_review(review_mode::scheduled, false);
  // The review was started with a click, so the OK key is not the key of the last step.
  ASSERT_TRUE(view.running(block_timer::ok));
  // The OK key reveals the answer at once despite the running block, and the grade block then
  // starts.
  screen->ok_key();
  EXPECT_NE(view.answer_pane, "") << "shown at once";
  EXPECT_TRUE(view.running(block_timer::grades));
  // A second OK key press is the same key as the last step, so it waits: the grade block is still
  // running.
  screen->ok_key();
  EXPECT_TRUE(view.running(block_timer::grades)) << "the same key waits";
  const std::string first = view.question_pane;
  // A grade key differs from the last key, so it grades at once and the next question comes with a
  // new ok block.
  screen->grade_key(4);
  EXPECT_NE(view.question_pane, first) << "graded at once";
  EXPECT_TRUE(view.running(block_timer::ok));
  // Pressing the same grade key again does nothing, because no grade buttons are up while OK is
  // shown.
  screen->grade_key(4);
  EXPECT_TRUE(view.running(block_timer::ok)) << "no grade while OK is up";
  // The OK key differs from the grade key used last, so it reveals at once.
  screen->ok_key();
  EXPECT_NE(view.answer_pane, "");
  // The block ends; a click grades the last item.
  fire(block_timer::grades);
  screen->grade(5);
  EXPECT_EQ(screen->state(), ScreenState::Idle);
}

// Grading a queue item turns it into an element. Taking the grade back removes that element and
// queues the item again.
TEST_F(review_screen_test, CancelLastGradeOfAQueueItemQueuesItAgainWithItsAnswer) {
  queue_add("queued question", "queued answer", 0);
  open();
  screen->start_review(review_mode::from_queue, false);
  reveal();
  grade(3);
  ASSERT_EQ(screen->state(), ScreenState::Idle);
  ASSERT_EQ(element_count(), 1u);

  screen->cancel_last_grade();
  EXPECT_EQ(screen->state(), ScreenState::FromQueue);
  EXPECT_EQ(element_count(), 0u);
  EXPECT_EQ(queue_count(), 1u);
  EXPECT_EQ(view.question_pane, "queued question");
  EXPECT_EQ(view.answer_pane, "queued answer");
  EXPECT_EQ(view.grades_visible(), true);
}

// Within the forced review, add_item records its own undo entry, so cancel_last_grade finds no
// grade to take back and changes nothing.
TEST_F(review_screen_test, CancelLastGradeIsRefusedInAnotherState) {
  add_due("reviewed", "r");
  open();
  screen->start_review(review_mode::forced, false);
  // An item added meanwhile (as the editor does) holds the undo record.
  session->add_item("added", "a", 0, 4);
  ASSERT_EQ(element_count(), 2u);
  screen->cancel_last_grade();
  EXPECT_EQ(screen->state(), ScreenState::Forced);
  EXPECT_EQ(element_count(), 2u);
  EXPECT_EQ(view.question_pane, "reviewed");

  // From idle it takes the added item back into the editor, as stored.
  screen->stop();
  // From Idle, the same cancel takes back the added item: it removes the element and opens it in
  // the editor with its text.
  screen->cancel_last_grade();
  EXPECT_EQ(screen->state(), ScreenState::Adding);
  EXPECT_EQ(element_count(), 1u);
  EXPECT_EQ(view.question_pane, "added");
  EXPECT_EQ(view.answer_pane, "a");
  EXPECT_EQ(view.grades_enabled(), true);
  EXPECT_EQ(view.focused, screen_control::question_pane);
}

// A zero interval and a failing grade make the element come back straight after another fail, so
// it stays current after the grade.
TEST_F(review_screen_test, DeletingTheGradedElementMakesCancelUnavailable) {
  // Failed today and failed again: the same element comes again.
  element* e = add_due("only", "one");
  e->ivl = 0;
  e->gr = 1;
  open();
  screen->start_review(review_mode::scheduled, false);
  reveal();
  grade(2);
  ASSERT_EQ(session->current_element(), e);
  EXPECT_EQ(screen->edit_menu(), (edit_menu_state{true, true, false}));

  // The confirmation has the key wording, and the element is deleted, so the fake view answered
  // yes.
  screen->request_delete(delete_origin::key);
  EXPECT_EQ(view.questions, std::vector<std::string>{
                                "Deleting Item|Do you want to delete currently visible item?"});
  EXPECT_EQ(element_count(), 0u);
  EXPECT_EQ(screen->state(), ScreenState::Idle);
  // Deleting the only element ends the review. The edit menu then offers nothing, and a cancel
  // leaves the screen idle.
  EXPECT_EQ(first_line(view.question_pane), "No more scheduled reviews.");
  EXPECT_EQ(screen->edit_menu(), (edit_menu_state{false, false, false}));
  screen->cancel_last_grade();
  EXPECT_EQ(screen->state(), ScreenState::Idle);
}

// One delete case: the screen language, where the delete came from, and the expected question as
// title and text joined by "|".
struct delete_case {
  text_language language;
  delete_origin origin;
  const char* asked;
};

TEST_F(review_screen_test, DeleteAsksWithTheWordingOfItsOriginAndOnlyYesDeletes) {
  // The wording depends on both the language and the origin; Polish differs between all four
  // origins tested.
  const delete_case cases[] = {
      {text_language::english, delete_origin::edit_menu,
       "Deleting Item|Do you want to delete currently visible item?"},
      {text_language::english, delete_origin::answer_pane_menu,
       "Deleting Item|Do you want to delete currently visible item?"},
      {text_language::polish, delete_origin::edit_menu,
       "Kasowanie elementu.|Czy chcesz skasować aktualnie widoczny element?"},
      {text_language::polish, delete_origin::key,
       "Kasowanie elementu|Czy chcesz skasować aktualnie widoczny element?"},
      {text_language::polish, delete_origin::question_pane_menu,
       "Kasowanie elementu|Czy chcesz skasować aktualnie zaznaczony element?"},
      {text_language::polish, delete_origin::answer_pane_menu,
       "Kasowanie elementu.|Czy chcesz wykasować aktualnie widoczny element?"},
  };
  for (const delete_case& c : cases) {
    SCOPED_TRACE(c.asked);
    testing::reset_database();
    create_root_category();
    add_due("first", "1");
    add_due("second", "2");
    open(c.language);
    screen->start_review(review_mode::scheduled, false);
    // A no still records the question but deletes nothing, so the list holds the same question
    // twice.
    view.yes = false;
    screen->request_delete(c.origin);
    EXPECT_EQ(element_count(), 2u);
    view.yes = true;
    screen->request_delete(c.origin);
    EXPECT_EQ(view.questions, (std::vector<std::string>{c.asked, c.asked}));
    EXPECT_EQ(element_count(), 1u);
    // Deleting one of two elements keeps the review going with the other one, and the title counts
    // one.
    EXPECT_EQ(screen->state(), ScreenState::Scheduled);
    EXPECT_EQ(view.title, "Mnemara (1)");
    close();
  }
}

TEST_F(review_screen_test, WithoutBlockDelayOkAndGradesAreEnabledAtOnceButModesWait) {
  add_due("only", "one");
  review_screen_settings settings;
  // A block delay of zero ms.
  settings.block_buttons = milliseconds(0);
  open(text_language::english, settings);
  screen->start_review(review_mode::scheduled, false);
  // OK is enabled and focused at once, with no ok timer started.
  EXPECT_TRUE(view.enabled(screen_control::ok_button));
  EXPECT_EQ(view.focused, screen_control::ok_button);
  EXPECT_FALSE(view.running(block_timer::ok));
  screen->press_ok(false);
  EXPECT_EQ(view.grades_enabled(), true);
  // After the reveal the focus goes to grade button 4.
  EXPECT_EQ(view.focused, grade_button(4));
  screen->grade(4);
  ASSERT_EQ(screen->state(), ScreenState::Idle);
  // The modes timer is still set, with zero ms, and the mode buttons stay disabled until it fires.
  EXPECT_FALSE(view.enabled(screen_control::add_button));
  EXPECT_EQ(view.timers.at(block_timer::modes), milliseconds(0));
  fire(block_timer::modes);
  EXPECT_TRUE(view.enabled(screen_control::add_button));
}

TEST_F(review_screen_test, ChangedCountsUpdateTheIdleStatusAndTheReviewTitleOnly) {
  add_due("q", "a");
  element* later = add_due("postponed", "a");
  open();
  ASSERT_FALSE(view.enabled(screen_control::queue_button));
  // counts_changed must not move the focus away from where the user left it.
  view.focus(screen_control::forced_button);
  queue_add("new", "item", 0);
  screen->counts_changed();
  // A new queue item enables the queue button and shows up in the idle status.
  EXPECT_TRUE(view.enabled(screen_control::queue_button));
  EXPECT_NE(view.question_pane.find("queue: 1"), std::string::npos) << view.question_pane;
  EXPECT_EQ(view.focused, screen_control::forced_button);

  // During a review the question stays; a scheduled review's title follows
  // the due count (a soft limit moved a review away).
  screen->start_review(review_mode::scheduled, false);
  ASSERT_EQ(view.title, "Mnemara (2)");
  EXPECT_EQ(screen->left_in_title(), 2u);
  const std::string question = view.question_pane;
  queue_add("another", "item", 0);
  // Moving the element to day 150 and repositioning it takes it out of today's due count.
  later->tm_t_rpt = 150;
  reposition_element(later);
  screen->counts_changed();
  // During a review only the title follows the new count; the question on screen stays.
  EXPECT_EQ(view.question_pane, question);
  EXPECT_EQ(view.title, "Mnemara (1)");
  EXPECT_EQ(screen->left_in_title(), 1u);
}

TEST_F(review_screen_test, HighTestErrorReplacesTheStatusText) {
  add_due("only", "one");
  open();
  screen->start_review(review_mode::scheduled, false);
  // Setting the global TestError high before stopping makes the next status show the network error
  // text instead of the counts.
  TestError = 1000.0f;
  screen->stop();
  EXPECT_EQ(without_folder_line(view.question_pane),
            "High TestError!\nThere is a problem with ANN file(s).\nFor more details, please "
            "read:\ndocs/testerror.md");
}

// Which folder is open shows on the idle screen, the home folder as "~".
TEST_F(review_screen_test, TheIdleStatusEndsWithTheOpenDataDirectory) {
  add_due("only", "one");
  const char* old_home = std::getenv("HOME");
  const std::string kept_home = old_home ? old_home : "";
  // The trailing character of dir.path() is dropped to set HOME, so the open data directory shows
  // as "~/". setenv and unsetenv are POSIX calls.
  setenv("HOME", dir.path().substr(0, dir.path().size() - 1).c_str(), 1);
  const std::pair<text_language, const char*> cases[] = {{text_language::english, "Database: ~/"},
                                                         {text_language::polish, "Baza: ~/"}};
  for (const auto& [language, line] : cases) {
    SCOPED_TRACE(line);
    open(language);
    // Both the opening banner and the status shown after a stopped review end with the folder
    // line.
    EXPECT_EQ(view.question_pane.substr(view.question_pane.rfind('\n') + 1), line) << "banner";
    screen->start_review(review_mode::scheduled, false);
    screen->stop();
    EXPECT_EQ(view.question_pane.substr(view.question_pane.rfind('\n') + 1), line) << "status";
    close();
  }
  // HOME is put back as it was, or removed if it was unset, so later tests see the real
  // environment.
  if (old_home)
    setenv("HOME", kept_home.c_str(), 1);
  else
    unsetenv("HOME");
}

// A key is dropped when it comes less than 300 ms after the last accepted key.
TEST_F(review_screen_test, KeysOnTheMainWindowPassAFilterOf300Milliseconds) {
  add_due("first", "1");
  add_due("second", "2");
  open();
  // The first key is accepted even though in Idle it has nothing to stop.
  EXPECT_TRUE(screen->key(main_key::escape));  // idle: accepted, nothing to stop
  now += milliseconds(300);
  screen->start_review(review_mode::scheduled, false);
  // The delete key asks one question and deletes one element.
  EXPECT_TRUE(screen->key(main_key::del));
  EXPECT_EQ(view.questions.size(), 1u);
  EXPECT_EQ(element_count(), 1u);
  now += milliseconds(299);
  // 299 ms after the last accepted key is still inside the filter, so escape is dropped and the
  // review continues.
  EXPECT_FALSE(screen->key(main_key::escape));
  EXPECT_EQ(screen->state(), ScreenState::Scheduled);
  now += milliseconds(1);
  EXPECT_TRUE(screen->key(main_key::escape));
  EXPECT_EQ(screen->state(), ScreenState::Idle);
  // A dropped press does not restart the dead time.
  now += milliseconds(200);
  EXPECT_FALSE(screen->key(main_key::insert));
  now += milliseconds(100);
  EXPECT_TRUE(screen->key(main_key::insert));
  EXPECT_EQ(screen->state(), ScreenState::Adding);
  // Adding: empty panes, grade buttons at once, the question pane to type in.
  EXPECT_EQ(view.question_pane, "");
  EXPECT_EQ(view.grades_enabled(), true);
  EXPECT_EQ(view.focused, screen_control::question_pane);
  now += milliseconds(300);
  // Delete in adding mode asks no question: the list still holds only the earlier one.
  EXPECT_TRUE(screen->key(main_key::del));
  EXPECT_EQ(view.questions.size(), 1u);
  now += milliseconds(300);
  EXPECT_TRUE(screen->key(main_key::escape));
  EXPECT_EQ(screen->state(), ScreenState::Idle);
}

TEST_F(review_screen_test, CancelledCategoriesDialogLeavesTheScreenIdle) {
  add_due("only", "one");
  open();
  // The fake category dialog reports a cancel.
  view.categories.cancelled = true;
  screen->start_review(review_mode::scheduled, true);
  EXPECT_EQ(view.category_dialogs, 1);
  EXPECT_EQ(screen->state(), ScreenState::Idle);
  // The status goes back to the opening banner, and the modes timer starts, as after a review.
  EXPECT_EQ(first_line(view.question_pane), "Mnemara PPC_1.3.41");
  EXPECT_TRUE(view.running(block_timer::modes));
  // A plain click asks for no filter.
  fire(block_timer::modes);
  // A start with false opens no dialog, so the count stays at one and the review starts.
  screen->start_review(review_mode::scheduled, false);
  EXPECT_EQ(view.category_dialogs, 1);
  EXPECT_EQ(screen->state(), ScreenState::Scheduled);
}

}  // namespace
}  // namespace mnemara
