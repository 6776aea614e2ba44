// The review screen: the states of the main window over a learning_session,
// with the order of every step and the timed blocking of buttons. Plain C++;
// the window (or a test) implements review_screen_view and forwards its
// commands, keys and timers here. Same thread rules as learning_session.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/power.h"
#include "session/key_filter.h"
#include "session/learning_session.h"
#include "session/markup.h"
#include "session/review_screen_view.h"
#include "settings/settings_record.h"

namespace mnemara {

enum class ScreenState { Idle, Scheduled, FromQueue, Adding, Forced };

// The settings values the screen reads.
struct review_screen_settings {
  review_settings review;                        // mixreviewsfromdifcats, randompick, skipmode
  std::chrono::milliseconds block_buttons{350};  // blockbuttons
  bool auto_open_images = false;                 // autoopenimages
  bool edit_mode = false;                        // editmode
  relearn_day relearn = relearn_day::today;      // relearn
};

// The relearn value of the settings: 1 is tomorrow, anything else today.
relearn_day relearn_day_of(const settings& s);

// The screen's values from the settings record.
review_screen_settings review_screen_settings_of(const settings& s);

// What the screen reads from outside, replaceable in tests.
struct review_screen_environment {
  // A steady clock for the key filter.
  key_filter::clock_function now;
  std::function<platform::power_source()> power;
};
review_screen_environment system_environment();

// Where a deletion was asked for; the confirmation's wording depends on it.
enum class delete_origin {
  edit_menu,           // Edit > "Delete Item..."
  key,                 // Delete on the main window, a grade button or the OK button
  question_pane_menu,  // "Delete This Item" in the question pane's menu
  answer_pane_menu,    // the same in the answer pane's menu
};

enum class main_key { escape, del, insert, other };

// The mode button that starts a review of the mode.
screen_control mode_button_of(review_mode mode);

// Up and Down on a mode button.
enum class focus_move { up, down };

struct edit_menu_state {
  bool delete_enabled = false;
  bool cancel_enabled = false;
  bool edit_mode_checked = false;
  bool operator==(const edit_menu_state&) const = default;
};

class review_screen {
 public:
  review_screen(learning_session& session, review_screen_view& view,
                const review_screen_settings& settings,
                review_screen_environment environment = system_environment());

  ScreenState state() const { return state_; }
  const review_screen_settings& settings() const { return settings_; }

  // Once the database is open: the start banner and the mode buttons,
  // enabled at once.
  void show_start();

  // The mode buttons. A long press (tap-and-hold, or Enter held on the
  // button) asks the view for a category filter first.
  void start_review(review_mode mode, bool long_press);
  // "Add new items" and Insert: the category for new items is asked, then
  // the empty panes wait for a typed item, learnt at once with a grade
  // button or, after a long press, queued with the OK button.
  void start_adding(bool long_press);
  // The OK button: reveals the answer (a long press one more byte of it),
  // or queues the typed item.
  void press_ok(bool long_press);
  // Grades the item on screen, or learns the typed item at once.
  void grade(int grade);
  // The same by keyboard: OK's keys (Space, Enter) and the grade digits.
  // While the buttons wait out their block after a step, only the key that
  // made the step is held back (a bounce, a key held down); any other key
  // acts at once instead of being lost.
  void ok_key();
  void grade_key(int grade);
  void skip();
  // Stop and Escape: ends whatever runs; typed text of a new item is
  // dropped only after the user agreed.
  void stop();
  // Asks the user (Yes/No) and deletes the item on screen.
  void request_delete(delete_origin origin);
  void cancel_last_grade();
  // Edit mode: a focused pane shows its text with the formatting tags and
  // takes typing; the edits reach the item when it is left. While it is on,
  // the title says so.
  void toggle_edit_mode();
  edit_menu_state edit_menu() const;
  // The panes, as the view forwards them. The view lets a pane take typing
  // only while typing_allowed says so.
  bool typing_allowed(pane which) const;
  void pane_focus(pane which, bool gained);
  // Before a command that changes the database (a sync, an import): ends
  // whatever runs as stop() does, even in idle; false when the user keeps
  // a typed item and the command must not run.
  bool leave_for_command();
  // Escape in a pane: as stop().
  void pane_escape();
  // Tab walks from the question to the answer, then to the first button.
  void pane_tab(pane which);
  void pane_double_click(pane which);
  // "Delete This Item" in a pane's menu, offered during reviews only.
  bool pane_delete_offered() const { return in_review(); }

  // The mode buttons' own keys, for a view that moves its focus where these
  // say. Up and Down walk the column of buttons, past the queue's when it
  // cannot be pressed; nothing when the key is not the button's there.
  std::optional<screen_control> mode_focus_after(screen_control from, focus_move move) const;
  // Escape on a mode button ends the program, except on "Add items from
  // queue", which has no Escape of its own.
  static bool escape_ends_program(screen_control mode_button);
  // After a dialog of the menus: the first of the scheduled and the add
  // button that can be pressed takes the focus again.
  std::optional<screen_control> mode_focus_after_dialog() const;
  // What the review's title counts as left, for a front end that prints it
  // elsewhere too.
  std::uint32_t left_in_title() const { return left_in_title_; }

  // A key that reached the main window; false when the key filter dropped it.
  bool key(main_key pressed);
  void on_timer(block_timer which);
  // The training the view deferred with train_after_paint; a save that is
  // due runs first, within the budget.
  void train(std::chrono::milliseconds budget);

  // Ends any review or adding: the item is written back, skipped items
  // return to their lists, the status text shows the message.
  void go_idle(std::optional<std::string_view> message);
  // The status text, with the open data directory as its last line.
  void show_status(std::optional<std::string_view> message);
  // Today's counts changed outside a review step (the queue file brought
  // new items, the soft limit moved reviews): in idle the status text and
  // the mode buttons follow, the focus staying where it is; a scheduled
  // review's title shows the new count.
  void counts_changed();
  // New settings from the Settings dialog; edit mode stays as it is. A
  // running review keeps the choices it started with.
  void use_settings(review_screen_settings settings);
  // The program ends: the item on screen is written back and skipped items
  // return, before the database is closed.
  void shutdown();
  // Closing the window: false when a new item is being typed and the user
  // keeps it (the window stays open).
  bool may_close() { return typed_item_kept(); }
  // The program must end without asking (a logout): a new item being typed
  // waits in the queue instead of being lost.
  void queue_typed_item();

 private:
  struct pane_buffers {
    std::string raw;      // stored text without its media tags
    std::string display;  // raw without formatting, plus the image marker
    std::string media;    // the media tags taken out
    bool showing_raw = false;
    std::string raw_as_shown;  // what the pane was given while showing raw
    void clear() { *this = pane_buffers{}; }
  };

  bool in_review() const;
  bool answer_shown() const;
  pane_buffers& buffers(pane which) { return which == pane::question ? question_ : answer_; }
  bool wants_raw(pane which) const;
  void show_buffers(pane which);
  void show_display(pane which);
  std::string_view shown_display(const pane_buffers& b) const;
  void show_media(pane which);
  void prefetch_answer_pictures(std::string_view answer);
  void read_back(pane which);
  void take_pane_edits();
  std::string typed_text(pane which) const;
  void add_typed_item(std::optional<int> grade);
  void show_question();
  void show_item_answer();
  void reveal_answer(bool train_after);
  void show_hint();
  void show_next_question(bool train_after);
  void grade_review(int grade);
  void delete_current();
  void review_ended(const bilingual_text& message);
  void cancel_review_grade(ScreenState stored, cancel_result result);
  void cancel_addition();
  void leave_current();
  item_texts leaving_texts() const;
  void fill_pane(pane which, pane_buffers& buffers, std::string_view stored, bool with_marker);
  void set_pane(pane which, std::string_view text);
  void open_first_image(const pane_buffers& buffers);
  void request_training();
  void set_review_title();
  void show_title(std::string base);
  std::string idle_text(std::string status) const;
  void show_placeholders();
  bool typed_item_kept();
  const char* text(const bilingual_text& t) const;
  const bilingual_text& queue_end_message() const;

  void show_ok_button();
  void show_grade_buttons();
  void show_grade_preview();
  void show_mode_buttons(bool with_delay);
  void hide_ok_button();
  void hide_grade_buttons();
  void hide_mode_buttons();
  enum class mode_focus { move, keep };
  void enable_mode_buttons_by_counts(mode_focus focus = mode_focus::move);
  void set_skip_stop(bool review_running);
  void start_block(block_timer which);
  void end_block_for_key(block_timer which, int key);
  void on_timer_fired(block_timer which);
  void stop_block(block_timer which);

  learning_session& session_;
  review_screen_view& view_;
  review_screen_settings settings_;
  review_screen_environment environment_;
  key_filter keys_;

  ScreenState state_ = ScreenState::Idle;
  std::string title_;  // without the edit-mode mark
  std::optional<category_selection> filter_;
  std::size_t hint_length_ = 0;
  pane_buffers question_;
  pane_buffers answer_;
  std::array<bool, 2> focused_{};  // by pane
  std::uint16_t new_item_category_ = 0;
  bool add_to_queue_ = false;

  bool ok_shown_ = false;
  bool ok_enabled_ = false;
  bool grades_shown_ = false;
  bool grades_enabled_ = false;
  bool modes_shown_ = false;
  std::array<bool, 4> modes_enabled_{};  // by mode_index
  std::uint32_t left_in_title_ = 0;
  // The key that made the last step (ok_key_id for OK's keys, else the
  // digit); none after a click.
  std::optional<int> last_step_key_;
  std::array<bool, 3> timer_running_{};  // by block_timer
};

}  // namespace mnemara
