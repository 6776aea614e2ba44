// The signals a full-screen command waits for beside its keys: each one
// only writes its number into a pipe (all a handler may safely do), and the
// command's loop reads it with the keys, ends in order and saves.
#pragma once

#include <csignal>
#include <optional>

namespace mnemara::cli {

class terminal_signals {
 public:
  // Catches SIGINT, SIGTERM, SIGHUP, SIGQUIT and SIGWINCH until destroyed.
  terminal_signals();
  ~terminal_signals();
  terminal_signals(const terminal_signals&) = delete;
  terminal_signals& operator=(const terminal_signals&) = delete;

  // Readable when a signal came.
  int fd() const;
  // The next signal that came, none when there is none.
  std::optional<int> take();

  // Around a child that owns the terminal (an editor): Ctrl+C and Ctrl+Backslash
  // are its own; a hang-up or SIGTERM still reaches this loop.
  void ignore_keyboard_signals(bool ignore);
};

}  // namespace mnemara::cli
