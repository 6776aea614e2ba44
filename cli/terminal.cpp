/*
 * Opens /dev/tty only when standard input is a terminal, and reads and writes it with retries on
 * interrupted calls. read_secret turns echo off through echo_off, which saves the terminal mode in
 * echo_to_restore and installs a handler for four signals that restores it and re-raises, so a
 * signal during key entry still leaves echo on.
 */
#include "cli/terminal.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <iterator>

namespace mnemara::cli {
namespace {

// Echo stays off only while the key is typed, also when a signal ends the
// program then.
struct saved_echo {
  int fd = -1;
  termios mode{};
};
saved_echo echo_to_restore;

// Restores the saved mode, then default handling, and raises the signal again so it ends the
// program as it otherwise would.
extern "C" void restore_echo_and_reraise(int signal_number) {
  ::tcsetattr(echo_to_restore.fd, TCSAFLUSH, &echo_to_restore.mode);
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

constexpr int echo_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

class echo_off {
 public:
  explicit echo_off(int fd) {
    termios mode{};
    // If the mode cannot be read nothing is changed, and the destructor then does nothing.
    if (::tcgetattr(fd, &mode) != 0) return;
    // Saved before the handlers go in, so a signal arriving right after finds the mode to restore.
    echo_to_restore = {fd, mode};
    struct sigaction restore {};
    restore.sa_handler = restore_echo_and_reraise;
    for (std::size_t i = 0; i < std::size(echo_signals); ++i)
      ::sigaction(echo_signals[i], &restore, &previous_[i]);
    active_ = true;
    mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(fd, TCSAFLUSH, &mode);
  }
  ~echo_off() {
    if (!active_) return;
    ::tcsetattr(echo_to_restore.fd, TCSAFLUSH, &echo_to_restore.mode);
    for (std::size_t i = 0; i < std::size(echo_signals); ++i)
      ::sigaction(echo_signals[i], &previous_[i], nullptr);
  }
  echo_off(const echo_off&) = delete;
  echo_off& operator=(const echo_off&) = delete;

 private:
  bool active_ = false;
  struct sigaction previous_[std::size(echo_signals)]{};
};

}  // namespace

terminal::terminal() {
  // O_NOCTTY keeps the open from making it a controlling terminal; O_CLOEXEC keeps it out of child
  // processes.
  if (::isatty(STDIN_FILENO)) fd_ = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
}

terminal::~terminal() {
  if (fd_ >= 0) ::close(fd_);
}

void terminal::write(std::string_view text) const {
  while (!text.empty()) {
    const ssize_t written = ::write(fd_, text.data(), text.size());
    // EINTR retries; any other error or a zero-byte write gives up with the rest unwritten.
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

std::string terminal::read_line() const {
  constexpr std::size_t longest = 1024;
  std::string line;
  char c;
  for (;;) {
    const ssize_t got = ::read(fd_, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    // End of input or a read error ends the line; carriage returns are dropped, and characters
    // past 1024 are read but discarded so the line cannot grow without bound.
    if (got <= 0 || c == '\n') break;
    if (c != '\r' && line.size() < longest) line += c;
  }
  return line;
}

std::string terminal::read_secret() const {
  std::string secret;
  {
    const echo_off quiet(fd_);
    secret = read_line();
  }
  // With echo off the typed Enter printed no newline, so one is written here.
  write("\n");
  return secret;
}

}  // namespace mnemara::cli
