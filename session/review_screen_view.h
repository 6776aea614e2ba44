// What the review screen asks of the window that shows it: the narrow
// surface between the review logic and a toolkit. The window implements it
// with its widgets; tests record the calls and answer the questions.
// Texts arrive in the session's language with "\n" line ends.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/category_tree.h"
#include "session/grade_labels.h"
#include "session/markup.h"
#include "session/session_view.h"

namespace mnemara {

enum class pane { question, answer };

// Every control whose state the review screen sets. The grade buttons are
// "0" to "5" in order.
enum class screen_control {
  question_pane,
  answer_pane,
  scheduled_button,  // "Do scheduled reviews"
  add_button,        // "Add new items"
  queue_button,      // "Add items from queue"
  forced_button,     // "Force reviews"
  ok_button,
  grade_0,
  grade_1,
  grade_2,
  grade_3,
  grade_4,
  grade_5,
};

constexpr screen_control grade_button(int grade) {
  return static_cast<screen_control>(static_cast<int>(screen_control::grade_0) + grade);
}

// The menu bar's two buttons; not enabled means shown as indeterminate.
enum class menu_button { stop, skip };

// The timers that hold buttons back after they appear, so that a tap meant
// for the button that stood there a moment ago does nothing.
enum class block_timer { grades, ok, modes };

// The categories dialog's answer for a review mode.
struct category_choice {
  bool cancelled = false;
  std::optional<category_selection> filter;  // none: every category
};

class review_screen_view : public session_view {
 public:
  // The text of a pane, already cut to what a pane holds.
  virtual void set_pane_text(pane which, std::string_view text) = 0;
  // What the pane holds now, typing included.
  virtual std::string pane_text(pane which) const = 0;
  virtual void set_visible(screen_control control, bool visible) = 0;
  virtual void set_enabled(screen_control control, bool enabled) = 0;
  virtual void focus(screen_control control) = 0;
  virtual void set_menu_button_enabled(menu_button button, bool enabled) = 0;
  virtual void set_title(std::string_view title) = 0;
  // What each grade will schedule and what it means, whenever the grade
  // buttons are offered; a view without room for it may show nothing.
  virtual void show_grade_labels(const grade_labels& labels) { (void)labels; }
  // What the idle status adds while the database holds nothing yet: how to
  // begin, in this view's own keys and menus. Empty: nothing.
  virtual std::string first_steps() const { return {}; }
  // Shown in the empty panes while a new item is typed; empty texts take
  // them away.
  virtual void set_placeholders(std::string_view question, std::string_view answer) {
    (void)question;
    (void)answer;
  }
  // Recomputes the geometry after a change of what is on screen.
  virtual void layout() = 0;

  // One-shot: the view calls review_screen::on_timer(which) when it fires.
  // Starting a running timer starts it again.
  virtual void start_timer(block_timer which, std::chrono::milliseconds delay) = 0;
  virtual void stop_timer(block_timer which) = 0;
  // Once the new screen is painted, the window calls
  // review_screen::train(budget): the user reads while the network learns.
  virtual void train_after_paint(std::chrono::milliseconds budget) = 0;

  // A view that shows pictures below a pane's text: the screen then leaves
  // the image marker out of the texts it shows, and the view puts it back
  // for a picture it cannot show.
  virtual bool shows_pictures() const { return false; }
  // The pictures and sounds of the item's text in a pane, after each text
  // the pane is given (a new text takes them away). with_marker: the text is
  // the display text, which may take the marker; not while it is edited.
  virtual void set_pane_media(pane /*which*/, const pane_media& /*media*/, bool /*with_marker*/) {}
  // Pictures likely to be shown next, to decode ahead.
  virtual void prefetch_pictures(const std::vector<std::string>& /*files*/) {}

  // Asynchronous and silent on failure; each sound cuts the one before off.
  virtual void play_sound(std::string_view file) = 0;
  virtual void open_image(std::string_view file) = 0;

  // Asked when a review mode starts with a long press.
  virtual category_choice choose_review_categories() = 0;
  // Asked when adding starts: the category for the new items, none when
  // the user cancelled.
  virtual std::optional<std::uint16_t> choose_new_item_category() = 0;
  // A message with its caption and an OK button; returns once it is closed.
  virtual void inform(std::string_view caption, std::string_view text) = 0;
  // A yes/no question whose Yes loses something: Enter and Escape answer No.
  virtual bool ask_yes_no_default_no(std::string_view caption, std::string_view question) = 0;
};

}  // namespace mnemara
