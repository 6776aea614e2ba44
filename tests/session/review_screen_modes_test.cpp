// The mode buttons' own keys and the focus after a dialog, as the window
// asks the screen for them.
#include <gtest/gtest.h>

#include <optional>

#include "core/queue.h"
#include "session/review_screen.h"
#include "tests/session/review_screen_fixture.h"

namespace mnemara {
namespace {

using enum screen_control;
using testing::review_screen_fixture;

// Uses the fixture as it is.
class review_screen_modes_test : public review_screen_fixture {};

// One expectation for mode_focus_after: the starting control, the direction and the control that
// should get the focus.
struct focus_case {
  screen_control from;
  focus_move move;
  std::optional<screen_control> to;  // none: the key is not the button's
};

// Checks each case against mode_focus_after, tracing the control's number and the direction.
void expect_moves(const review_screen& screen, std::initializer_list<focus_case> cases) {
  for (const focus_case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.from)) +
                 (c.move == focus_move::up ? " up" : " down"));
    EXPECT_EQ(screen.mode_focus_after(c.from, c.move), c.to);
  }
}

// One due item and one queued entry enable all four mode buttons, so Up and Down step through them
// in order and stop at either end. A grade button is not a mode button, so it gives nullopt.
TEST_F(review_screen_modes_test, UpAndDownWalkTheButtonsThatCanBePressed) {
  add_due("due", "a");
  queue_add("queued", "item", 0);
  open();
  ASSERT_TRUE(view.enabled(queue_button));
  expect_moves(*screen, {{scheduled_button, focus_move::down, add_button},
                         {add_button, focus_move::down, queue_button},
                         {queue_button, focus_move::down, forced_button},
                         {forced_button, focus_move::down, std::nullopt},
                         {scheduled_button, focus_move::up, std::nullopt},
                         {add_button, focus_move::up, scheduled_button},
                         {queue_button, focus_move::up, add_button},
                         {forced_button, focus_move::up, queue_button},
                         {grade_button(0), focus_move::up, std::nullopt}});
  // After a dialog the focus goes to the first enabled mode button.
  EXPECT_EQ(screen->mode_focus_after_dialog(), scheduled_button);
}

// Due on day 120 while the fixture sets today to 100, so nothing is due and the queue is empty;
// both buttons are disabled and skipped.
TEST_F(review_screen_modes_test, AnEmptyQueueAndNoDueReviewAreSteppedOver) {
  add_due("later", "a", 0, 120);
  open();
  ASSERT_FALSE(view.enabled(queue_button));
  ASSERT_FALSE(view.enabled(scheduled_button));
  expect_moves(*screen, {{add_button, focus_move::down, forced_button},
                         {forced_button, focus_move::up, add_button},
                         {add_button, focus_move::up, std::nullopt}});
  // With the scheduled button disabled, the add button comes first.
  EXPECT_EQ(screen->mode_focus_after_dialog(), add_button);
}

// While reviewing, the mode buttons are hidden. After the stop they wait for the modes timer.
// Either way no button takes the focus until the timer fires.
TEST_F(review_screen_modes_test, NoModeButtonTakesTheFocusAfterADialogWhileTheyAreHiddenOrWait) {
  add_due("due", "a");
  open();
  screen->start_review(review_mode::scheduled, false);
  EXPECT_EQ(screen->mode_focus_after_dialog(), std::nullopt);
  screen->stop();
  // Back to idle: the buttons wait for their block timer.
  ASSERT_TRUE(view.running(block_timer::modes));
  EXPECT_EQ(screen->mode_focus_after_dialog(), std::nullopt);
  fire(block_timer::modes);
  EXPECT_EQ(screen->mode_focus_after_dialog(), scheduled_button);
}

// A plain test with no fixture, since escape_ends_program is called on the class and needs no
// screen.
TEST(review_screen_modes, EscapeOnAModeButtonEndsTheProgramExceptOnTheQueues) {
  for (const screen_control c : {scheduled_button, add_button, forced_button})
    EXPECT_TRUE(review_screen::escape_ends_program(c));
  EXPECT_FALSE(review_screen::escape_ends_program(queue_button));
}

}  // namespace
}  // namespace mnemara
