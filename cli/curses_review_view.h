// The review screen drawn on a terminal: what the window shows as widgets
// becomes lines of text (title, question, answer, a row of buttons, a status
// line). It keeps what the screen sets and draws it on request; the timers
// and the deferred training are left to the loop that waits for keys
// (terminal_review).
#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/bilingual_text.h"
#include "session/review_screen_view.h"

namespace mnemara::cli {

// The label of a mode button, the window's own.
const bilingual_text& mode_label(screen_control button);

// What the grade buttons say: "4 12d" (the grade, the interval it gives)
// when the whole row, `other_columns` of other buttons included, fits in
// `columns`; else the bare digits.
std::array<std::string, grade_count> grade_button_texts(const grade_labels& labels, int columns,
                                                        int other_columns);

// A key as the loop reads it; none when the program must end instead (a
// signal, the terminal gone).
using key_reader = std::function<std::optional<int>()>;

class curses_review_view : public review_screen_view {
 public:
  using clock = std::chrono::steady_clock;

  explicit curses_review_view(text_language language) : language_(language) {}

  // What the loop adds: how a modal question reads its key, the filter the
  // command line chose, the status line and a passing message.
  void set_key_reader(key_reader reader) { read_key_ = std::move(reader); }
  void set_category_filter(std::optional<category_selection> filter) {
    filter_ = std::move(filter);
  }
  // Its first line is drawn as a bar, the second (after "\n") below it.
  void set_status_line(std::string line) { status_line_ = std::move(line); }
  void set_message(std::string message) { message_ = std::move(message); }
  // The one mode button of the idle screen: the command's mode.
  void set_mode_button(screen_control button) { mode_button_ = button; }

  // Draws everything now.
  void draw();

  bool visible(screen_control control) const { return visible_[index(control)]; }
  bool enabled(screen_control control) const { return enabled_[index(control)]; }
  screen_control focused() const { return focus_; }
  const std::string& title() const { return title_; }
  // The arrow keys between the grade buttons, as in the window.
  void move_grade_focus(int step);

  // The block timers due by `now`, each once, in order; the nearest deadline.
  std::vector<block_timer> take_due_timers(clock::time_point now);
  std::optional<clock::time_point> next_deadline() const;
  // Up to `slice` of the training the screen asked for.
  std::chrono::milliseconds take_training(std::chrono::milliseconds slice);
  bool training_pending() const { return training_.count() > 0; }
  void drop_training() { training_ = {}; }

  // review_screen_view
  void set_pane_text(pane which, std::string_view text) override;
  std::string pane_text(pane which) const override;
  void set_visible(screen_control control, bool visible) override;
  void set_enabled(screen_control control, bool enabled) override;
  void focus(screen_control control) override;
  void set_menu_button_enabled(menu_button, bool) override {}
  void set_title(std::string_view title) override { title_ = title; }
  void show_grade_labels(const grade_labels& labels) override { grade_labels_ = labels; }
  void layout() override {}
  void start_timer(block_timer which, std::chrono::milliseconds delay) override;
  void stop_timer(block_timer which) override;
  void train_after_paint(std::chrono::milliseconds budget) override;
  // A terminal plays no sound and shows no image; the " <img>" marker says
  // that one is there.
  void play_sound(std::string_view) override {}
  void open_image(std::string_view) override {}
  category_choice choose_review_categories() override;
  // Items are added with `mnemara add`, not here.
  std::optional<std::uint16_t> choose_new_item_category() override { return std::nullopt; }
  void inform(std::string_view caption, std::string_view text) override;
  bool ask_yes_no(std::string_view caption, std::string_view question) override;
  bool ask_yes_no_default_no(std::string_view caption, std::string_view question) override;
  void show(std::string_view message) override { message_ = message; }

 private:
  static constexpr std::size_t control_count =
      static_cast<std::size_t>(screen_control::grade_5) + 1;
  static std::size_t index(screen_control control) { return static_cast<std::size_t>(control); }
  const char* text(const bilingual_text& t) const { return in_language(t, language_); }
  int draw_pane(const std::string& text, int row, int last_row) const;
  void draw_buttons(int row) const;
  void draw_button(int& column, int row, screen_control control, const std::string& label) const;
  std::string focused_grade_meaning() const;
  std::optional<int> modal_key(const std::string& prompt);
  bool ask(std::string_view caption, std::string_view question, bool enter_says_yes);

  text_language language_;
  key_reader read_key_;
  std::optional<category_selection> filter_;
  std::array<std::string, 2> panes_;
  std::array<bool, control_count> visible_{};
  std::array<bool, control_count> enabled_{};
  screen_control focus_ = screen_control::question_pane;
  screen_control mode_button_ = screen_control::scheduled_button;
  std::string title_ = "Mnemara";
  std::string status_line_;
  std::string message_;
  grade_labels grade_labels_{};
  std::array<std::optional<clock::time_point>, 3> deadlines_{};
  std::chrono::milliseconds training_{0};
};

}  // namespace mnemara::cli
