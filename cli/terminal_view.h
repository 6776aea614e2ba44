// The session's view on a terminal: messages to standard output, questions
// asked at the terminal.
#pragma once

#include "cli/terminal.h"
#include "session/session_view.h"

namespace mnemara::cli {

class terminal_view : public session_view {
 public:
  // With assume_yes every question is answered Yes unasked (--yes).
  terminal_view(const terminal& tty, bool assume_yes) : tty_(tty), assume_yes_(assume_yes) {}

  // Without a terminal the question goes to stderr and the answer is No.
  bool ask_yes_no(std::string_view caption, std::string_view question) override;
  void show(std::string_view message) override;

 private:
  const terminal& tty_;
  bool assume_yes_;
};

}  // namespace mnemara::cli
