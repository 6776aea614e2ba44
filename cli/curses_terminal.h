// The terminal in full-screen mode for as long as this lives: keys one by
// one without echo, the cursor hidden, the screen restored at the end, also
// on an exit() from deep inside the program.
#pragma once

#include <cstdio>

namespace mnemara::cli {

class curses_terminal {
 public:
  // Standard input and output unless given (a benchmark draws into a file).
  explicit curses_terminal(std::FILE* out = stdout, std::FILE* in = stdin);
  ~curses_terminal();
  curses_terminal(const curses_terminal&) = delete;
  curses_terminal& operator=(const curses_terminal&) = delete;

  bool started() const { return started_; }
  // Back to the mode the terminal had, before the program ends or an editor
  // takes the terminal; resume() takes it back.
  void suspend();
  void resume();
  // After SIGWINCH: the new size, read from the terminal.
  void resized();

 private:
  bool started_ = false;
};

}  // namespace mnemara::cli
