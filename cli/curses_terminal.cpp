#include "cli/curses_terminal.h"

#include <curses.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>

namespace mnemara::cli {
namespace {

SCREEN* screen = nullptr;

// A fatal exit of the core ends the process with exit(): the terminal is
// given back all the same.
extern "C" void restore_at_exit() {
  if (screen && !isendwin()) endwin();
}

// An Escape alone arrives after this many milliseconds, not the default
// second that waits for the rest of an arrow key's sequence.
constexpr int escape_delay_ms = 25;

}  // namespace

curses_terminal::curses_terminal(std::FILE* out, std::FILE* in) {
  // Item texts are UTF-8 whatever the locale says; a locale the system
  // lacks must not turn them into bytes of one column each.
  if (!std::setlocale(LC_CTYPE, "")) std::setlocale(LC_CTYPE, "C.UTF-8");
  static const bool registered = std::atexit(restore_at_exit) == 0;
  (void)registered;
  set_escdelay(escape_delay_ms);
  screen = newterm(nullptr, out, in);
  if (!screen) return;
  started_ = true;
  set_term(screen);
  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  curs_set(0);
}

curses_terminal::~curses_terminal() {
  if (!screen) return;
  suspend();
  delscreen(screen);
  screen = nullptr;
}

void curses_terminal::suspend() {
  if (!screen || isendwin()) return;
  def_prog_mode();
  endwin();
}

void curses_terminal::resume() {
  if (!screen) return;
  reset_prog_mode();
  clearok(curscr, TRUE);
  refresh();
}

void curses_terminal::resized() {
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
    resizeterm(size.ws_row, size.ws_col);
}

}  // namespace mnemara::cli
