/*
 * Tests how the review screen treats text typed into its panes: edits made in edit mode reach the
 * element only when the item is left, each pane shows raw or tag-stripped text depending on focus,
 * edit mode and whether the answer is revealed, and adding checks, stores, queues or discards what
 * was typed. Each test opens a screen through the fixture, drives it with screen calls and timer
 * firings, and stands in for typing by assigning the recording view's pane fields. It then checks
 * the view's records and the database lists. Table-driven tests call close() between cases, so
 * each case gets a fresh screen, session and view.
 */
#include <string>
#include <vector>

#include "core/category_tree.h"
#include "core/database.h"
#include "core/queue.h"
#include "session/review_screen.h"
#include "tests/session/review_screen_fixture.h"

namespace mnemara {
namespace {

using testing::review_screen_fixture;

// Adds two helpers to the review screen fixture.
class review_screen_edit_test : public review_screen_fixture {
 protected:
  // Opens with edit_mode already set, so the screen starts in edit mode.
  void open_editing(text_language language = text_language::english) {
    review_screen_settings settings;
    settings.edit_mode = true;
    open(language, settings);
  }

  // Walks the next links of db.element_list; 0 for an empty list.
  std::uint32_t element_count() const {
    std::uint32_t n = 0;
    for (const element* e = db.element_list; e; e = e->next) ++n;
    return n;
  }
};

// Each way of leaving an edited item takes the edit along, also when the
// pane still has the focus; the image tag from the middle ends up at the end.
TEST_F(review_screen_edit_test, AnEditReachesTheElementOnlyWhenTheItemIsLeft) {
  // One enumerator for each way of leaving the item; the loop below repeats the whole scenario for
  // each, with a new element each time.
  enum class leave { grade, skip, stop, pane_escape, focus_then_grade };
  for (const leave how :
       {leave::grade, leave::skip, leave::stop, leave::pane_escape, leave::focus_then_grade}) {
    // Puts the way's number into any failure message.
    SCOPED_TRACE(static_cast<int>(how));
    element* e = add_due("<b>Capital</b> of <img>map.png</img>France?", "Paris");
    open_editing();
    screen->start_review(review_mode::scheduled, false);
    // Unfocused, the pane shows the text without tags, and the image tag from the middle is
    // replaced by a marker at the end.
    EXPECT_EQ(view.question_pane, "Capital of France? <img>");

    // Focusing in edit mode shows the raw text with its formatting tags but without the media tag,
    // and typing is allowed.
    screen->pane_focus(pane::question, true);
    EXPECT_EQ(view.question_pane, "<b>Capital</b> of France?");
    EXPECT_TRUE(screen->typing_allowed(pane::question));
    // Simulated typing; the element still holds its old text, as the next check shows.
    view.question_pane = "<b>Capital</b> of Poland?";
    EXPECT_EQ(e->q.view(), "<b>Capital</b> of <img>map.png</img>France?");

    switch (how) {
      case leave::grade:
        reveal();
        grade(4);
        break;
      case leave::skip:
        screen->skip();
        break;
      case leave::stop:
        screen->stop();
        break;
      case leave::pane_escape:
        screen->pane_escape();
        EXPECT_EQ(screen->state(), ScreenState::Idle);
        break;
      case leave::focus_then_grade:
        // Losing the focus re-renders the pane from the edit but still leaves the element
        // untouched; the write comes with the grade.
        screen->pane_focus(pane::question, false);
        EXPECT_EQ(view.question_pane, "Capital of Poland? <img>");
        EXPECT_EQ(e->q.view(), "<b>Capital</b> of <img>map.png</img>France?");
        reveal();
        grade(4);
        break;
    }
    // Every way of leaving gives the same result: the edited text with the removed media tag
    // appended at the end.
    EXPECT_EQ(e->q.view(), "<b>Capital</b> of Poland?<img>map.png</img>");
    EXPECT_EQ(e->a.view(), "Paris");
    close();
    erase_memory_after_ll();
  }
}

// Opened with default settings, so edit mode starts off.
TEST_F(review_screen_edit_test, WhatThePanesTakeDependsOnEditModeAndTheRevealedAnswer) {
  add_due("<i>Question</i>", "<b>Answer</b>");
  open();
  EXPECT_FALSE(screen->typing_allowed(pane::question)) << "nothing is typed in idle";
  screen->start_review(review_mode::scheduled, false);
  screen->pane_focus(pane::question, true);
  // With edit mode off, focus shows tag-stripped text and typing is refused.
  EXPECT_FALSE(screen->typing_allowed(pane::question));
  EXPECT_EQ(view.question_pane, "Question") << "edit mode off: no tags";
  screen->pane_focus(pane::question, false);

  screen->toggle_edit_mode();
  EXPECT_TRUE(screen->edit_menu().edit_mode_checked);
  EXPECT_FALSE(screen->typing_allowed(pane::answer)) << "the answer is not shown yet";
  // Before the reveal the focused answer pane stays empty; the reveal then fills it with raw text
  // because it has the focus.
  screen->pane_focus(pane::answer, true);
  EXPECT_EQ(view.answer_pane, "");
  reveal();
  EXPECT_EQ(view.answer_pane, "<b>Answer</b>") << "focused: the raw answer";
  EXPECT_TRUE(screen->typing_allowed(pane::answer));

  // Turning edit mode off takes the edit over at once.
  view.answer_pane = "<b>Reply</b>";
  // Switching edit mode off while the answer is focused takes the typed text and shows it again
  // without tags.
  screen->toggle_edit_mode();
  EXPECT_EQ(view.answer_pane, "Reply");
  EXPECT_FALSE(screen->typing_allowed(pane::answer));
  // A revealed answer shows its tags while focused even with edit mode off.
  screen->pane_focus(pane::answer, false);
  screen->pane_focus(pane::answer, true);
  EXPECT_EQ(view.answer_pane, "<b>Reply</b>");
  screen->stop();
  // The taken edit, tags included, is written to the element when the review stops.
  EXPECT_EQ(db.element_list->a.view(), "<b>Reply</b>");
}

TEST_F(review_screen_edit_test, DeletingTheItemDiscardsItsEdit) {
  add_due("first", "1");
  add_due("second", "2");
  open_editing();
  screen->start_review(review_mode::scheduled, false);
  screen->pane_focus(pane::question, true);
  view.question_pane = "edited";
  // Deleting from the question pane's menu removes the current item together with its unsaved
  // edit.
  screen->request_delete(delete_origin::question_pane_menu);
  // ASSERT so that element_list is known to be non-null before it is read below.
  ASSERT_EQ(element_count(), 1u);
  EXPECT_NE(db.element_list->q.view(), "edited");
  EXPECT_EQ(view.question_pane, db.element_list->q.view()) << "the next question, focused: raw";
  screen->stop();
  // Stopping afterwards does not carry the discarded text into the remaining element.
  EXPECT_NE(db.element_list->q.view(), "edited");
}

// The pane gets less than the 10,000-character question. Leaving without typing must keep the
// element's full text and not write the cut pane text back.
TEST_F(review_screen_edit_test, AnUnchangedTextLongerThanAPaneIsKeptWhole) {
  const std::string long_question(10000, 'q');
  element* e = add_due(long_question, "a");
  open_editing();
  screen->start_review(review_mode::scheduled, false);
  screen->pane_focus(pane::question, true);
  EXPECT_LT(view.question_pane.size(), long_question.size());
  screen->pane_focus(pane::question, false);
  screen->stop();
  EXPECT_EQ(e->q.view(), long_question);
}

TEST_F(review_screen_edit_test, TypedItemsAreCheckedThenLearntAtOnceOrQueued) {
  add_category("words", no_parent);
  const int verbs = add_category("verbs", 1);
  open(text_language::polish);
  // The view's answer to the category dialog sends the new items to verbs.
  view.new_item_category = static_cast<std::uint16_t>(verbs);
  screen->start_adding(false);
  EXPECT_EQ(screen->state(), ScreenState::Adding);
  // true means all six grade buttons are enabled at once, with no block delay.
  EXPECT_EQ(view.grades_enabled(), true) << "no block delay while adding";
  EXPECT_EQ(view.focused, screen_control::question_pane);
  EXPECT_TRUE(screen->typing_allowed(pane::answer));

  // Each row gives the pane texts, the expected "caption|text" message and the pane that must take
  // the focus.
  struct refusal {
    const char* question;
    const char* answer;
    const char* message;
    screen_control focus;
  };
  const refusal refusals[] = {
      {"", "", "Pytanie i odpowiedź|Wpisz proszę pytanie i odpowiedź.",
       screen_control::question_pane},
      {"", "a", "Potrzebne pytanie|Wpisz proszę pytanie.", screen_control::question_pane},
      {"q", "", "Potrzebna odpowiedź|Wpisz proszę odpowiedź.", screen_control::answer_pane},
  };
  for (const refusal& r : refusals) {
    view.question_pane = r.question;
    view.answer_pane = r.answer;
    // Cleared so that the check below sees only the focus set by this grade.
    view.focused.reset();
    // While adding, a grade submits the typed item.
    screen->grade(3);
    EXPECT_EQ(view.informed.back(), r.message);
    EXPECT_EQ(view.focused, r.focus);
    EXPECT_EQ(view.question_pane, r.question) << "the typed texts stay";
  }
  // None of the refused attempts created an element.
  EXPECT_EQ(element_count(), 0u);

  view.question_pane = "to go";
  // The "\r\n" in the answer is stored as "\n".
  view.answer_pane = "iść\r\njechać";
  screen->grade(3);
  ASSERT_EQ(element_count(), 1u);
  EXPECT_EQ(db.element_list->q.view(), "to go");
  EXPECT_EQ(db.element_list->a.view(), "iść\njechać");
  EXPECT_EQ(db.element_list->ctgr, verbs);
  // A grade while adding creates an element and queues nothing.
  EXPECT_EQ(queue_count(), 0u);
  // The question pane is cleared for the next item, and the screen stays in Adding.
  EXPECT_EQ(view.question_pane, "");
  EXPECT_EQ(screen->state(), ScreenState::Adding);
  // Cancel Last Grade puts the texts back for another try.
  screen->cancel_last_grade();
  EXPECT_EQ(element_count(), 0u);
  EXPECT_EQ(view.question_pane, "to go");

  // Escape discards what is typed, once the user agreed.
  view.yes_to_default_no = true;
  // The panes still hold the restored texts, so Escape asks a default-No question, which the view
  // now answers Yes.
  screen->pane_escape();
  EXPECT_EQ(screen->state(), ScreenState::Idle);
  EXPECT_EQ(element_count(), 0u);

  // A long press queues instead; the OK button has its own Polish caption,
  // and the same texts are not queued twice.
  fire(block_timer::modes);
  // The long press shows the OK button and hides all six grade buttons.
  screen->start_adding(true);
  EXPECT_TRUE(view.visible(screen_control::ok_button));
  EXPECT_EQ(view.grades_visible(), false);
  // With empty panes the refusal caption ends with a period, unlike the one on the grade path.
  screen->press_ok(false);
  EXPECT_EQ(view.informed.back(), "Pytanie i odpowiedź.|Wpisz proszę pytanie i odpowiedź.");
  // Pressing OK twice with the same texts must leave a single queue entry.
  for (int twice = 0; twice < 2; ++twice) {
    view.question_pane = "to be";
    view.answer_pane = "być";
    screen->press_ok(false);
  }
  EXPECT_EQ(queue_count(), 1u);
  EXPECT_EQ(db.queue_list->ctgr, verbs);
  EXPECT_EQ(element_count(), 0u);
}

// Stop, Escape, a sync or import, and taking the last added item back drop
// a new item's typed text only after a Yes; empty panes (or blanks only)
// leave at once.
TEST_F(review_screen_edit_test, LeavingTypedTextOfANewItemAsksFirst) {
  enum class leave { stop, pane_escape, escape_key, command, cancel_last_grade, close };
  // Each row gives a name for the trace, the pane texts, the way of leaving, the view's answer,
  // whether the question was asked, and whether the screen left Adding.
  const struct {
    const char* name;
    const char* question;
    const char* answer;
    leave how;
    bool yes;
    bool asked;
    bool left;
  } cases[] = {
      {"empty panes", "", "", leave::pane_escape, false, false, true},
      {"blanks only", " \n", "\t", leave::stop, false, false, true},
      {"a question, No", "kot", "", leave::pane_escape, false, true, false},
      {"an answer, No", "", "cat", leave::stop, false, true, false},
      {"both, No, by the key", "kot", "cat", leave::escape_key, false, true, false},
      {"both, Yes", "kot", "cat", leave::stop, true, true, true},
      {"a sync, No", "kot", "", leave::command, false, true, false},
      {"a sync, Yes", "kot", "", leave::command, true, true, true},
      {"the last item back, No", "kot", "", leave::cancel_last_grade, false, true, false},
      {"closing the window, No", "kot", "cat", leave::close, false, true, false},
      {"closing the window, Yes", "kot", "cat", leave::close, true, true, true},
  };
  // Each case opens fresh and adds one item by grading, so cancel_last_grade has something to take
  // back, then types the case's texts.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    open(text_language::polish);
    screen->start_adding(false);
    view.question_pane = "dom";
    view.answer_pane = "house";
    screen->grade(3);  // an added item to take back
    // Taken after that first add; the count must stay the same whatever the case does.
    const std::uint32_t elements = element_count();
    view.question_pane = c.question;
    view.answer_pane = c.answer;
    view.yes_to_default_no = c.yes;
    switch (c.how) {
      case leave::stop:
        screen->stop();
        break;
      case leave::pane_escape:
        screen->pane_escape();
        break;
      case leave::escape_key:
        screen->key(main_key::escape);
        break;
      case leave::command:
        // leave_for_command reports whether the screen allowed leaving, which must match the row's
        // left flag.
        EXPECT_EQ(screen->leave_for_command(), c.left);
        break;
      case leave::cancel_last_grade:
        screen->cancel_last_grade();
        break;
      case leave::close:
        // The window closes only when this says so; then the screen is gone
        // (here: idle, as the other ways leave it).
        EXPECT_EQ(screen->may_close(), c.left);
        // go_idle(nullopt) stands in for the window going away.
        if (c.left) screen->go_idle(std::nullopt);
        break;
    }
    // Asked exactly once, with the Polish caption, or not at all when the panes are empty or hold
    // only blanks.
    EXPECT_EQ(view.questions_default_no,
              c.asked ? std::vector<std::string>{"Nowy element|Odrzucić nowy element?"}
                      : std::vector<std::string>{});
    EXPECT_EQ(screen->state(), c.left ? ScreenState::Idle : ScreenState::Adding);
    if (!c.left) {
      EXPECT_EQ(view.question_pane, c.question) << "the typed texts stay";
      EXPECT_EQ(view.answer_pane, c.answer);
    }
    // The cancel_last_grade row answers No, so the added item stays in every case.
    EXPECT_EQ(element_count(), elements) << "the added item stays";
    EXPECT_EQ(queue_count(), 0u);
    close();
  }
}

// A logout cannot ask: what was typed waits in the queue, in the chosen
// category; empty panes queue nothing.
TEST_F(review_screen_edit_test, ATypedItemIsQueuedWhenTheProgramMustEndWithoutAsking) {
  // Cast so the id compares directly with the entries' ctgr.
  const auto words = static_cast<std::uint16_t>(add_category("words", no_parent));
  const struct {
    const char* question;
    const char* answer;
    bool queued;
  } cases[] = {{"kot", "cat", true}, {"pies", "", true}, {"", "", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.question) + "|" + c.answer);
    open();
    view.new_item_category = words;
    screen->start_adding(false);
    view.question_pane = c.question;
    view.answer_pane = c.answer;
    const std::uint32_t before = queue_count();
    screen->queue_typed_item();
    screen->shutdown();
    // Nothing was asked on this path.
    EXPECT_TRUE(view.questions_default_no.empty());
    EXPECT_EQ(queue_count(), before + (c.queued ? 1 : 0));
    // The new entry is the last node of queue_list, reached by following next.
    const queue_entry* last = db.queue_list;
    while (last && last->next) last = last->next;
    if (c.queued) {
      // ASSERT so the checks below never dereference a null entry.
      ASSERT_NE(last, nullptr);
      EXPECT_EQ(last->q.view(), c.question);
      EXPECT_EQ(last->a.view(), c.answer);
      EXPECT_EQ(last->ctgr, words);
    }
    close();
  }
}

// Adding names its empty panes and the category the items go to, down the
// tree; going idle takes the names away.
TEST_F(review_screen_edit_test, TheEmptyPanesOfAddingNameThemselvesAndTheCategory) {
  // verbs is a child of Spanish, so the placeholder shows the path Spanish/verbs.
  const auto verbs =
      static_cast<std::uint16_t>(add_category("verbs", add_category("Spanish", no_parent)));
  const struct {
    text_language language;
    std::pair<std::string, std::string> shown;
  } cases[] = {
      {text_language::english, {"Question\nCategory: Spanish/verbs", "Answer"}},
      {text_language::polish, {"Pytanie\nKategoria: Spanish/verbs", "Odpowiedź"}},
  };
  for (const auto& c : cases) {
    open(c.language);
    view.new_item_category = verbs;
    screen->start_adding(false);
    // The question placeholder carries a second line naming the category path; the answer
    // placeholder names only the pane.
    EXPECT_EQ(view.placeholders, c.shown);
    screen->stop();
    // Stopping clears both placeholders to empty strings.
    EXPECT_EQ(view.placeholders, (std::pair<std::string, std::string>{"", ""}));
    close();
  }
}

// The title carries the mark whenever edit mode is on, whatever the title
// says, and loses it when edit mode goes off.
TEST_F(review_screen_edit_test, TheTitleSaysWhenEditModeIsOn) {
  // Two due items, so the title count can go from 2 to 1.
  add_due("q", "a");
  add_due("q2", "a2");
  const struct {
    text_language language;
    const char* mark;
  } cases[] = {{text_language::english, " — edit mode"}, {text_language::polish, " — tryb edycji"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mark);
    review_screen_settings settings;
    settings.edit_mode = true;
    // skip_for_session is set so that the skip below lowers the count.
    settings.review.skip_for_session = true;
    open(c.language, settings);
    // In idle the title has no count, but the mark is already there because edit mode starts on.
    EXPECT_EQ(view.title, std::string("Mnemara") + c.mark);
    screen->start_review(review_mode::scheduled, false);
    EXPECT_EQ(view.title, std::string("Mnemara (2)") + c.mark);
    screen->skip();  // out of the count for this review
    EXPECT_EQ(view.title, std::string("Mnemara (1)") + c.mark);
    screen->toggle_edit_mode();
    // Switching edit mode off removes only the mark; the count stays.
    EXPECT_EQ(view.title, "Mnemara (1)");
    screen->toggle_edit_mode();
    EXPECT_EQ(view.title, std::string("Mnemara (1)") + c.mark);
    screen->stop();
    // Stopping removes the count; the mark stays because edit mode is on again.
    EXPECT_EQ(view.title, std::string("Mnemara") + c.mark);
    close();
  }
}

TEST_F(review_screen_edit_test, ACancelledCategoryChoiceEndsAddingBeforeItStarts) {
  open();
  // nullopt makes the category dialog report a cancel.
  view.new_item_category.reset();
  screen->start_adding(false);
  EXPECT_EQ(screen->state(), ScreenState::Idle);
  EXPECT_EQ(view.category_dialogs, 1);
  EXPECT_EQ(view.grades_visible(), false);
  // The screen never left idle: one dialog was shown, the grade buttons stay hidden and the add
  // button stays visible.
  EXPECT_TRUE(view.visible(screen_control::add_button));
}

TEST_F(review_screen_edit_test, TabGoesFromQuestionToAnswerToTheFirstButton) {
  add_due("q", "a");
  open();
  screen->start_adding(false);
  // While adding, Tab moves from the question pane to the answer pane, and from there to grade
  // button 0.
  screen->pane_tab(pane::question);
  EXPECT_EQ(view.focused, screen_control::answer_pane);
  screen->pane_tab(pane::answer);
  EXPECT_EQ(view.focused, grade_button(0));
  screen->pane_escape();

  // pane_escape with empty panes went idle without asking, so the modes timer must fire before a
  // review can start.
  fire(block_timer::modes);
  screen->start_review(review_mode::scheduled, false);
  view.focused.reset();
  // During a review before the reveal, Tab from the answer pane goes to the OK button.
  screen->pane_tab(pane::answer);
  EXPECT_EQ(view.focused, screen_control::ok_button);
}

}  // namespace
}  // namespace mnemara
