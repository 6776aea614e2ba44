// What a review must never do: touch records a sync freed, or shorten or
// lose the texts it shows.
#include <string>

#include "core/database.h"
#include "core/element_list.h"
#include "core/queue.h"
#include "core/removal_generation.h"
#include "session/markup.h"
#include "session/review_screen.h"
#include "tests/session/review_screen_fixture.h"

namespace mnemara {
namespace {

using testing::review_screen_fixture;

class review_screen_safety_test : public review_screen_fixture {};

// A sync run outside the review frees the element on screen, which is also
// the one the undo record holds.
TEST_F(review_screen_safety_test, ReferencesFreedByASyncAreDropped) {
  for (const bool stop_with_key : {false, true}) {
    SCOPED_TRACE(stop_with_key);
    // Failed today: failed again, it comes back at once.
    element* e = add_due("only", "one");
    e->ivl = 0;
    e->gr = 1;
    open();
    screen->start_review(review_mode::scheduled, false);
    reveal();
    grade(1);
    ASSERT_EQ(session->current_element(), e);
    ASSERT_TRUE(screen->edit_menu().cancel_enabled);

    delete_element(e);
    EXPECT_EQ(screen->edit_menu(), (edit_menu_state{false, false, false}));
    // Neither the write-back of going idle nor a cancel reaches the freed
    // element (the sanitizer build sees any access).
    if (stop_with_key)
      screen->key(main_key::escape);
    else
      screen->cancel_last_grade();
    EXPECT_EQ(screen->state(), ScreenState::Idle);
    screen->cancel_last_grade();
    EXPECT_EQ(screen->state(), ScreenState::Idle);
    EXPECT_EQ(element_count(), 0u);
    close();
  }
}

TEST_F(review_screen_safety_test, AFreedQueueEntryIsNeitherWrittenBackNorDeleted) {
  queue_add("first", "1", 0);
  queue_add("second", "2", 0);
  open();
  screen->start_review(review_mode::from_queue, false);
  ASSERT_EQ(session->current_entry(), db.queue_list);
  queue_remove(db.queue_list);
  screen->request_delete(delete_origin::key);
  EXPECT_TRUE(view.questions.empty());
  EXPECT_EQ(screen->state(), ScreenState::Idle);
  ASSERT_EQ(queue_count(), 1u);
  EXPECT_EQ(db.queue_list->q.view(), "second");
}

// 5,000 two-byte letters: the pane's limit falls inside one of them.
TEST_F(review_screen_safety_test, LongTextsAreCutForThePaneOnlyAndNeverShortened) {
  std::string long_text;
  for (int i = 0; i < 5000; ++i) long_text += "\xc5\x82";  // "ł"
  element* e = add_due(long_text, long_text);
  open();
  screen->start_review(review_mode::scheduled, false);
  EXPECT_EQ(view.question_pane, long_text.substr(0, pane_text_limit - 2));
  reveal();
  EXPECT_EQ(view.answer_pane, long_text.substr(0, pane_text_limit - 2));
  grade(4);
  EXPECT_EQ(e->q.view(), long_text);
  EXPECT_EQ(e->a.view(), long_text);
}

// Leaving an item writes the panes' texts back: media tags move to the end;
// an answer never revealed stays as it was.
TEST_F(review_screen_safety_test, MediaPlaysAndMovesToTheEndOfTheTextsWrittenBack) {
  element* e = add_due("<snd>q.wav</snd><b>Question</b> <img>q.png</img>",
                       "<img>a.png</img>Answer <snd>a.wav</snd>");
  element* other = add_due("other", "x");
  review_screen_settings settings;
  settings.auto_open_images = true;
  open(text_language::english, settings);
  screen->start_review(review_mode::scheduled, false);
  if (session->current_element() != e) {
    screen->skip();
    ASSERT_EQ(session->current_element(), e);
  }
  EXPECT_EQ(view.question_pane, "Question  <img>");
  EXPECT_EQ(view.sounds.back(), dir.path() + "q.wav");
  EXPECT_TRUE(view.images.empty());

  screen->skip();
  EXPECT_EQ(e->q.view(), "<b>Question</b> <img>q.png</img><snd>q.wav</snd>");
  EXPECT_EQ(e->a.view(), "<img>a.png</img>Answer <snd>a.wav</snd>");

  ASSERT_EQ(session->current_element(), other);
  screen->skip();
  ASSERT_EQ(session->current_element(), e);
  reveal();
  EXPECT_EQ(view.answer_pane, "Answer  <img>");
  EXPECT_EQ(view.sounds.back(), dir.path() + "a.wav");
  EXPECT_EQ(view.images, std::vector<std::string>{dir.path() + "a.png"});
  screen->stop();
  EXPECT_EQ(e->a.view(), "Answer <img>a.png</img><snd>a.wav</snd>");
}

// A view that shows pictures gets them beside the text, which then has no
// marker; the raw text being edited takes no marker either.
TEST_F(review_screen_safety_test, AViewThatShowsPicturesGetsThemApartFromTheText) {
  element* e = add_due("Question<img>q.png</img><snd>q.wav</snd>", "Answer<img>a.png</img>");
  view.pictures = true;
  open();
  screen->start_review(review_mode::scheduled, false);
  using shown = testing::recording_screen_view::pane_media_shown;
  EXPECT_EQ(view.question_pane, "Question");
  EXPECT_EQ(view.media[pane::question],
            (shown{{dir.path() + "q.png"}, {dir.path() + "q.wav"}, true}));
  EXPECT_FALSE(view.media.contains(pane::answer));
  // Read ahead while the question is shown.
  EXPECT_EQ(view.prefetched, std::vector<std::string>{dir.path() + "a.png"});

  reveal();
  EXPECT_EQ(view.answer_pane, "Answer");
  EXPECT_EQ(view.media[pane::answer], (shown{{dir.path() + "a.png"}, {}, true}));
  screen->pane_focus(pane::answer, true);
  EXPECT_EQ(view.media[pane::answer], (shown{{dir.path() + "a.png"}, {}, false}));
  screen->pane_focus(pane::answer, false);
  EXPECT_EQ(view.media[pane::answer], (shown{{dir.path() + "a.png"}, {}, true}));
  screen->stop();
  EXPECT_EQ(e->a.view(), "Answer<img>a.png</img>");
  EXPECT_FALSE(view.media.contains(pane::question));
}

}  // namespace
}  // namespace mnemara
