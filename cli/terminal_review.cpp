#include "cli/terminal_review.h"

#include <curses.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>

#include "cli/external_editor.h"
#include "cli/review_texts.h"
#include "session/formatted.h"
#include "session/review_messages.h"

namespace mnemara::cli {
namespace {

using std::chrono::milliseconds;

// Training runs in slices this long between looks at the keyboard, so a key
// never waits noticeably for the network.
constexpr milliseconds training_slice{15};

constexpr int escape_key = 27;
constexpr int control_e = 5;

bool in_review(ScreenState state) {
  return state == ScreenState::Scheduled || state == ScreenState::Forced ||
         state == ScreenState::FromQueue;
}

int poll_timeout(const curses_review_view& view, const learning_session& session) {
  if (view.training_pending()) return 0;
  std::optional<milliseconds> wait;
  if (const auto deadline = view.next_deadline())
    wait = std::chrono::ceil<milliseconds>(*deadline - curses_review_view::clock::now());
  if (const auto save = session.next_save_due()) {
    const milliseconds until_save = *save - save_schedule::now();
    wait = wait ? std::min(*wait, until_save) : until_save;
  }
  if (!wait) return -1;
  return static_cast<int>(std::clamp<milliseconds::rep>(wait->count(), 0, 60'000));
}

}  // namespace

terminal_review::terminal_review(learning_session& session, review_screen& screen,
                                 curses_review_view& view, curses_terminal& terminal,
                                 terminal_signals& signals, review_request request)
    : session_(session),
      screen_(screen),
      view_(view),
      terminal_(terminal),
      signals_(signals),
      request_(std::move(request)) {
  view_.set_key_reader([this] { return wait_for_key(); });
  view_.set_category_filter(request_.filter);
  view_.set_mode_button(mode_button_of(request_.mode));
}

const char* terminal_review::text(const bilingual_text& t) const {
  return in_language(t, session_.language());
}

void terminal_review::start() {
  // A filter from the command line is the categories dialog's answer.
  screen_.start_review(request_.mode, request_.filter.has_value());
}

// --- Keys ------------------------------------------------------------------------

void terminal_review::press(int key) {
  session_.note_input(save_schedule::now());
  view_.set_message("");
  switch (key) {
    case ' ':
    case '\r':
    case '\n':
    case KEY_ENTER:
      return activate();
    case 'h':
      return screen_.press_ok(true);
    case 's':
      return screen_.skip();
    case 'd':
    case KEY_DC:
      screen_.key(main_key::del);
      return;
    case 'u':
      return screen_.cancel_last_grade();
    case 'e':
      return edit_item();
    case control_e:
      return screen_.toggle_edit_mode();
    case KEY_LEFT:
    case KEY_DOWN:
      return view_.move_grade_focus(-1);
    case KEY_RIGHT:
    case KEY_UP:
      return view_.move_grade_focus(1);
    case 'q':
    case escape_key:
      return stop_or_quit();
    default:
      if (key >= '0' && key <= '5') screen_.grade(key - '0');
      return;
  }
}

// Enter and Space press the focused button as in the window; without one
// that can be pressed they show the answer, and on the idle screen they
// start the command's review again.
void terminal_review::activate() {
  const screen_control focused = view_.focused();
  const bool can_press = view_.visible(focused) && view_.enabled(focused);
  for (int g = 0; g <= highest_grade; ++g) {
    if (can_press && focused == grade_button(g)) return screen_.grade(g);
  }
  if (screen_.state() == ScreenState::Idle) return start();
  screen_.press_ok(false);
}

// Escape and q end the review; on the idle screen they end the program. The
// screen's dead time keeps one double press from doing both.
void terminal_review::stop_or_quit() {
  const bool idle = screen_.state() == ScreenState::Idle;
  if (screen_.key(main_key::escape) && idle) quit_ = true;
}

// The answer once it is shown, else the question, in the user's editor; the
// screen takes the edits as it takes a pane's when the pane loses focus.
void terminal_review::edit_item() {
  if (!in_review(screen_.state())) return;
  const pane which = view_.visible(grade_button(0)) ? pane::answer : pane::question;
  if (!screen_.typing_allowed(which)) {
    view_.set_message(text(review_terminal_text::edit_mode_off));
    return;
  }
  screen_.pane_focus(which, true);
  const std::string shown = view_.pane_text(which);
  terminal_.suspend();
  signals_.ignore_keyboard_signals(true);
  const std::optional<std::string> edited = edit_in_editor(shown);
  signals_.ignore_keyboard_signals(false);
  terminal_.resume();
  if (edited)
    view_.set_pane_text(which, *edited);
  else
    view_.set_message(text(review_terminal_text::editor_failed));
  screen_.pane_focus(which, false);
}

// --- Drawing -------------------------------------------------------------------------

std::string terminal_review::left_in_review() const {
  if (screen_.state() == ScreenState::Idle || screen_.state() == ScreenState::Adding) return {};
  // The count the title shows already: counting again would walk the list
  // once more on every grade.
  return formatted(text(review_terminal_text::left),
                   static_cast<unsigned>(screen_.left_in_title()));
}

// Two lines: what runs (the mode, how many are left), then the keys.
std::string terminal_review::status_line() const {
  const char* mode = text(mode_label(mode_button_of(request_.mode)));
  if (screen_.state() == ScreenState::Idle) {
    const std::string start = view_.enabled(mode_button_of(request_.mode))
                                  ? formatted(text(review_terminal_text::start_key), mode)
                                  : std::string();
    return start + "\n" + text(review_terminal_text::idle_keys);
  }
  std::string line = mode;
  // Edit mode is marked once, in the title as in the window.
  if (const std::string left = left_in_review(); !left.empty()) line += " | " + left;
  line += "\n";
  line += text(view_.visible(grade_button(0)) ? review_terminal_text::answer_keys
                                              : review_terminal_text::question_keys);
  if (screen_.settings().edit_mode) line += text(review_terminal_text::edit_key);
  return line;
}

// A failed save is said on the screen too, not only in error.log: the work
// is only in memory until a later save or the one at the end succeeds.
void terminal_review::save(save_schedule::time now) {
  if (session_.save(now)) return;
  view_.set_message(
      formatted(text(review_terminal_text::not_saved_yet), session_.data_directory().c_str()));
  draw();
}

void terminal_review::draw() {
  view_.set_status_line(status_line());
  view_.draw();
}

// --- Waiting ------------------------------------------------------------------------------

void terminal_review::fire_due_timers() {
  for (const block_timer which : view_.take_due_timers(curses_review_view::clock::now()))
    screen_.on_timer(which);
}

// A resize redraws; any other signal ends the program. False when it must end.
bool terminal_review::handle_signals() {
  while (const std::optional<int> number = signals_.take()) {
    if (*number == SIGWINCH) {
      terminal_.resized();
      continue;
    }
    quit_ = true;
    exit_code_ = 128 + *number;
  }
  return !quit_;
}

// For a modal question: the next key, none when the program must end.
std::optional<int> terminal_review::wait_for_key() {
  for (;;) {
    const int key = getch();
    if (key != ERR) return key;
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {signals_.fd(), POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) return std::nullopt;
    if (!handle_signals()) return std::nullopt;
    if (fds[1].revents & POLLIN) return KEY_RESIZE;
    if ((fds[0].revents & (POLLHUP | POLLERR)) && !(fds[0].revents & POLLIN)) {
      quit_ = true;
      exit_code_ = 128 + SIGHUP;
      return std::nullopt;
    }
  }
}

void terminal_review::read_keys() {
  for (int key; !quit_ && (key = getch()) != ERR;) press(key);
}

int terminal_review::run() {
  while (!quit_) {
    fire_due_timers();
    draw();
    // The screen is drawn: a save now delays no key's answer.
    if (const auto now = save_schedule::now(); session_.save_due(now, save_schedule::moment::any))
      save(now);
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {signals_.fd(), POLLIN, 0}};
    const int ready = ::poll(fds, 2, poll_timeout(view_, session_));
    if (ready < 0 && errno != EINTR) break;
    if (!handle_signals()) break;
    if (fds[0].revents & POLLIN) read_keys();
    if (fds[0].revents & (POLLHUP | POLLERR)) {
      // The terminal went away without a hang-up signal reaching us.
      exit_code_ = 128 + SIGHUP;
      break;
    }
    if (ready == 0 && view_.training_pending()) {
      screen_.train(view_.take_training(training_slice));
    }
  }
  return exit_code_;
}

}  // namespace mnemara::cli
