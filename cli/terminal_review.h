// The loop of `mnemara review`: waits for keys, signals and the block
// timers, hands each to the review screen (the window's own logic) and
// draws its terminal view; trains the network in short slices while no key
// waits.
#pragma once

#include <optional>

#include "cli/curses_review_view.h"
#include "cli/curses_terminal.h"
#include "cli/terminal_signals.h"
#include "session/learning_session.h"
#include "session/review_screen.h"

namespace mnemara::cli {

struct review_request {
  review_mode mode = review_mode::scheduled;
  std::optional<category_selection> filter;  // none: every category
};

class terminal_review {
 public:
  terminal_review(learning_session& session, review_screen& screen, curses_review_view& view,
                  curses_terminal& terminal, terminal_signals& signals, review_request request);

  // Starts the review the command asked for.
  void start();
  // Until the user quits or a signal ends the program; the exit code:
  // 0, or 128 + the signal that ended it.
  int run();

  // One key as the loop handles it, and the screen drawn after it.
  void press(int key);
  void draw();

 private:
  void activate();
  void edit_item();
  void stop_or_quit();
  void fire_due_timers();
  void save(save_schedule::time now);
  bool handle_signals();
  std::optional<int> wait_for_key();
  void read_keys();
  std::string status_line() const;
  std::string left_in_review() const;
  const char* text(const bilingual_text& t) const;

  learning_session& session_;
  review_screen& screen_;
  curses_review_view& view_;
  curses_terminal& terminal_;
  terminal_signals& signals_;
  review_request request_;
  bool quit_ = false;
  int exit_code_ = 0;
};

}  // namespace mnemara::cli
