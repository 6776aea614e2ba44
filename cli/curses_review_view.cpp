/*
 * Implements the terminal review screen. The review_screen_view setters only store text, flags,
 * focus and deadlines, and draw() rebuilds the whole curses screen from that state each time it is
 * called. The layout is worked out from the bottom of the terminal up: status bar, up to three
 * message lines, the button row, and then the question and answer panes in whatever rows remain.
 * Timers and training are only bookkeeping here; the key loop polls take_due_timers, next_deadline
 * and take_training. A modal question borrows the message line, redraws, reads one key and then
 * puts the earlier message back.
 */
#include "cli/curses_review_view.h"

#include <curses.h>

#include <algorithm>

#include "cli/review_texts.h"
#include "cli/text_wrap.h"
#include "session/learning_session.h"
#include "session/review_messages.h"

namespace mnemara::cli {
namespace {

// Training a fast reader leaves undone adds up, to this much.
constexpr std::chrono::milliseconds most_training{1000};

// The Escape byte as the key reader returns it; it answers no to a yes/no question.
constexpr int escape_key = 27;
// A longer message is cut to this many lines so that the button row and panes keep their place on
// screen.
constexpr std::size_t most_message_lines = 3;

// What a terminal cell can show: tabs as spaces, other control characters
// as "?", so that the lines keep the widths they were measured with.
std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // Carriage returns are dropped, so CRLF texts wrap exactly like LF texts.
    if (c == '\r') continue;
    const auto byte = static_cast<unsigned char>(c);
    // Newlines stay for wrap_text to split on; DEL and the other C0 bytes become '?', and bytes
    // from 0x80 up pass through so UTF-8 sequences are kept.
    out += c == '\t' ? ' ' : (byte < 0x20 && c != '\n') || byte == 0x7F ? '?' : c;
  }
  return out;
}

// A zero or negative width (a very narrow terminal, a column past the edge) draws nothing; the
// std::string copy gives mvaddstr a terminated string, which a string_view need not be.
void put_line(int row, int column, std::string_view text, int width) {
  if (width <= 0) return;
  mvaddstr(row, column, std::string(fit_columns(text, width)).c_str());
}

// The bar covers the full row in reverse video, with one column of margin on each side of the
// text.
void fill_bar(int row, std::string_view text) {
  attron(A_REVERSE);
  mvhline(row, 0, ' ', COLS);
  put_line(row, 1, printable(text), COLS - 2);
  attroff(A_REVERSE);
}

// A drawn button: its label in brackets and a space after it.
int button_columns(std::string_view label) { return display_width(label) + 5; }

}  // namespace

// Every control that is not one of the three listed mode buttons, grade and pane controls
// included, gets the scheduled label.
const bilingual_text& mode_label(screen_control control) {
  switch (control) {
    case screen_control::add_button:
      return review_text::add_button;
    case screen_control::queue_button:
      return review_text::queue_button;
    case screen_control::forced_button:
      return review_text::forced_button;
    default:
      return review_text::scheduled_button;
  }
}

// --- Drawing ------------------------------------------------------------------

void curses_review_view::draw() {
  erase();
  // From the bottom: two status lines, the message (a question may take
  // more than one line), the buttons; the panes above them.
  const int status_row = LINES - 2;
  // With no message set, the meaning of the focused grade button fills the line, as a tooltip
  // would.
  const std::string shown_message = message_.empty() ? focused_grade_meaning() : message_;
  std::vector<std::string> message = wrap_text(printable(shown_message), std::max(1, COLS - 2));
  if (message.size() > most_message_lines) message.resize(most_message_lines);
  const int message_row = status_row - static_cast<int>(message.size());
  const int buttons_row = message_row - 1;
  if (LINES >= 1) fill_bar(0, title_);
  // The question pane starts below the title and a blank row, and ends two rows above the buttons
  // so a blank row separates them.
  int row = draw_pane(panes_[0], 2, buttons_row - 2);
  // The separator and answer pane are drawn only when the question left room for them above the
  // buttons.
  if (visible(screen_control::answer_pane) && row < buttons_row - 1) {
    mvhline(row, 0, ACS_HLINE, COLS);
    draw_pane(panes_[1], row + 1, buttons_row - 2);
  }
  // On a terminal too short for them, the buttons are skipped instead of overwriting the title.
  if (buttons_row > 1) draw_buttons(buttons_row);
  for (std::size_t i = 0; i < message.size(); ++i) {
    // Message rows that would land on the title row or above it are not drawn.
    if (message_row + static_cast<int>(i) > 0)
      put_line(message_row + static_cast<int>(i), 1, message[i], COLS - 2);
  }
  if (status_row > 0) {
    // Only the first newline splits: the bar gets the part before it, the last screen row gets the
    // rest.
    const std::size_t feed = status_line_.find('\n');
    fill_bar(status_row, std::string_view(status_line_).substr(0, feed));
    if (feed != std::string::npos)
      put_line(status_row + 1, 1, status_line_.substr(feed + 1), COLS - 2);
  }
  refresh();
}

// The lines of a pane from `row` on, cut at `last_row`; the row after them.
int curses_review_view::draw_pane(const std::string& text, int row, int last_row) const {
  for (const std::string& line : wrap_text(printable(text), std::max(1, COLS - 2))) {
    // Lines past last_row are dropped, so a long item is cut rather than pushing the buttons off
    // screen.
    if (row > last_row) break;
    put_line(row++, 1, line, COLS - 2);
  }
  // One row is skipped after the text: three lines drawn from row 2 occupy rows 2 to 4 and return
  // 6.
  return row + 1;
}

void curses_review_view::draw_button(int& column, int row, screen_control control,
                                     const std::string& label) const {
  // Hidden controls take no columns; disabled ones are dim, and reverse video marks focus only on
  // an enabled control.
  if (!visible(control)) return;
  const std::string shown = "[ " + label + " ]";
  attr_t look = enabled(control) ? A_BOLD : A_DIM;
  if (enabled(control) && focus_ == control) look = A_REVERSE;
  attron(look);
  put_line(row, column, shown, COLS - column);
  attroff(look);
  // The advance is the bracketed width plus one space, which is the label width plus five, the
  // same as button_columns.
  column += display_width(shown) + 1;
}

std::array<std::string, grade_count> grade_button_texts(const grade_labels& labels, int columns,
                                                        int other_columns) {
  std::array<std::string, grade_count> texts;
  // The count starts at 1 for the left margin where draw_buttons begins, plus the columns the OK
  // and mode buttons need.
  int needed = 1 + other_columns;
  for (std::size_t g = 0; g < grade_count; ++g) {
    texts[g] = std::to_string(g);
    if (!labels[g].interval.empty()) texts[g] += " " + labels[g].interval;
    needed += button_columns(texts[g]);
  }
  // All-or-nothing: if the full row would not fit, every grade shows only its digit, not just the
  // buttons at the end.
  if (needed <= columns) return texts;
  for (std::size_t g = 0; g < grade_count; ++g) texts[g] = std::to_string(g);
  return texts;
}

void curses_review_view::draw_buttons(int row) const {
  const std::string mode = text(mode_label(mode_button_));
  int others = 0;
  // The other buttons' widths are reserved first, so the grade texts are chosen knowing what must
  // follow them on the row.
  if (visible(screen_control::ok_button)) others += button_columns("OK");
  if (visible(mode_button_)) others += button_columns(mode);
  const std::array<std::string, grade_count> grades =
      grade_button_texts(grade_labels_, COLS, others);
  int column = 1;
  for (int g = 0; g <= highest_grade; ++g)
    draw_button(column, row, grade_button(g), grades[static_cast<std::size_t>(g)]);
  draw_button(column, row, screen_control::ok_button, "OK");
  draw_button(column, row, mode_button_, mode);
}

// The window's tooltip: what the focused grade button means.
std::string curses_review_view::focused_grade_meaning() const {
  // Returns the meaning only when focus is on a grade button that is both visible and enabled;
  // otherwise empty.
  for (int g = 0; g <= highest_grade; ++g) {
    if (focus_ == grade_button(g) && visible(focus_) && enabled(focus_))
      return grade_labels_[static_cast<std::size_t>(g)].meaning;
  }
  return {};
}

void curses_review_view::move_grade_focus(int step) {
  for (int g = 0; g <= highest_grade; ++g) {
    if (focus_ != grade_button(g)) continue;
    // The target is clamped to the grade range; if it is hidden or disabled focus stays put, and
    // nothing happens when focus is not on a grade.
    const int to = std::clamp(g + step, 0, int{highest_grade});
    if (visible(grade_button(to)) && enabled(grade_button(to))) focus_ = grade_button(to);
    return;
  }
}

// --- The view interface -----------------------------------------------------------

void curses_review_view::set_pane_text(pane which, std::string_view text) {
  // The question pane uses slot 0 and any other pane value uses slot 1.
  panes_[which == pane::question ? 0 : 1] = text;
}

std::string curses_review_view::pane_text(pane which) const {
  return panes_[which == pane::question ? 0 : 1];
}

void curses_review_view::set_visible(screen_control control, bool visible) {
  visible_[index(control)] = visible;
}

void curses_review_view::set_enabled(screen_control control, bool enabled) {
  enabled_[index(control)] = enabled;
}

void curses_review_view::focus(screen_control control) { focus_ = control; }

void curses_review_view::start_timer(block_timer which, std::chrono::milliseconds delay) {
  // Starting an armed timer again replaces its deadline.
  deadlines_[static_cast<std::size_t>(which)] = clock::now() + delay;
}

void curses_review_view::stop_timer(block_timer which) {
  deadlines_[static_cast<std::size_t>(which)].reset();
}

std::vector<block_timer> curses_review_view::take_due_timers(clock::time_point now) {
  std::vector<block_timer> due;
  for (std::size_t i = 0; i < deadlines_.size(); ++i) {
    // Each due timer is cleared as it is reported, so the next call does not report it again; the
    // order follows the timer's index.
    if (!deadlines_[i] || *deadlines_[i] > now) continue;
    deadlines_[i].reset();
    due.push_back(static_cast<block_timer>(i));
  }
  return due;
}

// Empty when no timer is armed, so the caller can wait for a key without a timeout.
std::optional<curses_review_view::clock::time_point> curses_review_view::next_deadline() const {
  std::optional<clock::time_point> nearest;
  for (const auto& deadline : deadlines_) {
    if (deadline && (!nearest || *deadline < *nearest)) nearest = deadline;
  }
  return nearest;
}

void curses_review_view::train_after_paint(std::chrono::milliseconds budget) {
  // Budgets add up to the cap: 700 ms then 600 ms leaves 1000 ms pending, not 1300.
  training_ = std::min(training_ + budget, most_training);
}

std::chrono::milliseconds curses_review_view::take_training(std::chrono::milliseconds slice) {
  // A slice larger than what is pending takes only the rest: 250 ms asked with 100 ms pending
  // returns 100 ms and leaves none.
  const std::chrono::milliseconds taken = std::min(slice, training_);
  training_ -= taken;
  return taken;
}

category_choice curses_review_view::choose_review_categories() {
  // Nothing is asked here: the filter chosen on the command line is returned, and the choice is
  // never cancelled.
  return {.cancelled = false, .filter = filter_};
}

// --- Questions on the message line ------------------------------------------------

std::optional<int> curses_review_view::modal_key(const std::string& prompt) {
  // The current message is saved and restored so that a question does not erase what was shown
  // before it.
  const std::string kept = message_;
  message_ = prompt;
  std::optional<int> key;
  for (;;) {
    draw();
    // Without a key reader the result is empty, which callers treat as the program ending.
    key = read_key_ ? read_key_() : std::nullopt;
    // A terminal resize redraws with the prompt and waits again, instead of counting as an answer.
    if (key != KEY_RESIZE) break;
  }
  message_ = kept;
  return key;
}

void curses_review_view::inform(std::string_view caption, std::string_view message) {
  // Any key closes the notice; which key it was does not matter.
  modal_key(std::string(caption) + ": " + std::string(message) +
            text(review_terminal_text::any_key));
}

bool curses_review_view::ask_yes_no(std::string_view caption, std::string_view question) {
  return ask(caption, question, true);
}

bool curses_review_view::ask_yes_no_default_no(std::string_view caption,
                                               std::string_view question) {
  return ask(caption, question, false);
}

bool curses_review_view::ask(std::string_view caption, std::string_view question,
                             bool enter_says_yes) {
  // The hint appended to the prompt depends on which answer Enter gives.
  const std::string prompt =
      std::string(caption) + ": " + std::string(question) +
      text(enter_says_yes ? review_terminal_text::yes_no : review_terminal_text::no_yes);
  for (;;) {
    const std::optional<int> key = modal_key(prompt);
    // The program is ending: nothing is deleted on the way out.
    if (!key) return false;
    // Keys not listed here ask the same question again.
    switch (*key) {
      case 'y':
      case 'Y':
      case 't':
      case 'T':
        return true;
      case '\r':
      case '\n':
      case KEY_ENTER:
        // Enter gives the default answer: yes for ask_yes_no, no for ask_yes_no_default_no.
        return enter_says_yes;
      case 'n':
      case 'N':
      case 'q':
      case escape_key:
        return false;
      default:
        break;
    }
  }
}

}  // namespace mnemara::cli
