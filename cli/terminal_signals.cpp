/*
 * Self-pipe for signals: note_signal writes each caught signal's number as one byte into a
 * nonblocking pipe, take reads one back per call, and fd lets a poll loop wake on it. The pipe is
 * made once per process; the constructor saves the previous handlers and the destructor puts them
 * back.
 */
#include "cli/terminal_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace mnemara::cli {
namespace {

int signal_pipe[2] = {-1, -1};

constexpr std::array caught{SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGWINCH};
std::array<struct sigaction, caught.size()> previous{};

extern "C" void note_signal(int number) {
  // errno is saved because write may change it under the interrupted code.
  const int saved = errno;
  const auto byte = static_cast<unsigned char>(number);
  [[maybe_unused]] const ssize_t written = ::write(signal_pipe[1], &byte, 1);
  errno = saved;
}

void handle(int number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  ::sigaction(number, &action, nullptr);
}

}  // namespace

terminal_signals::terminal_signals() {
  // If the pipe cannot be made no handler is installed, fd gives -1 and take always gives none.
  if (signal_pipe[0] < 0 && ::pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  struct sigaction action {};
  action.sa_handler = note_signal;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < caught.size(); ++i) ::sigaction(caught[i], &action, &previous[i]);
}

terminal_signals::~terminal_signals() {
  for (std::size_t i = 0; i < caught.size(); ++i) ::sigaction(caught[i], &previous[i], nullptr);
}

int terminal_signals::fd() const { return signal_pipe[0]; }

std::optional<int> terminal_signals::take() {
  unsigned char byte = 0;
  if (signal_pipe[0] < 0 || ::read(signal_pipe[0], &byte, 1) != 1) return std::nullopt;
  return byte;
}

void terminal_signals::ignore_keyboard_signals(bool ignore) {
  handle(SIGINT, ignore ? SIG_IGN : note_signal);
  handle(SIGQUIT, ignore ? SIG_IGN : note_signal);
}

}  // namespace mnemara::cli
