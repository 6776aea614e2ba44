/*
 * Reads the account key either as one line from standard input when that is not a terminal, or by
 * prompting twice on the controlling terminal with echo turned off. The terminal key is accepted
 * only when both entries match, and a trailing carriage return is stripped.
 */
#include "server/key_input.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>

namespace mnemara::server {
namespace {

void write_text(int fd, const std::string& text) {
  [[maybe_unused]] const ssize_t written = ::write(fd, text.data(), text.size());
}

std::optional<std::string> read_line(int fd) {
  std::string line;
  char c;
  for (;;) {
    const ssize_t got = ::read(fd, &c, 1);
    // At end of input or on a read error, a partial line is still returned. Only an empty one
    // gives none.
    if (got <= 0) return line.empty() ? std::nullopt : std::optional(line);
    if (c == '\n') return line;
    // Characters past 1024 are dropped, but reading goes on to the newline.
    if (line.size() < 1024) line += c;
  }
}

std::optional<std::string> prompt_without_echo(int tty, const std::string& prompt) {
  termios mode{};
  // When the terminal modes cannot be read, the prompt still runs with echo left on.
  const bool can_hide = ::tcgetattr(tty, &mode) == 0;
  termios silent = mode;
  silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  write_text(tty, prompt);
  // TCSAFLUSH discards pending typed-ahead input, so it cannot become part of the key.
  if (can_hide) ::tcsetattr(tty, TCSAFLUSH, &silent);
  std::optional<std::string> line = read_line(tty);
  // The original mode is restored even when the read failed.
  if (can_hide) ::tcsetattr(tty, TCSAFLUSH, &mode);
  // Echo was off, so the user's Enter showed no newline.
  write_text(tty, "\n");
  return line;
}

std::string without_line_end(std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace

std::optional<std::string> read_account_key(const std::string& account_name) {
  if (!::isatty(STDIN_FILENO)) {
    std::optional<std::string> line = read_line(STDIN_FILENO);
    if (!line) return std::nullopt;
    return without_line_end(*line);
  }
  const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty < 0) return std::nullopt;
  const std::optional<std::string> key = prompt_without_echo(tty, "Key for " + account_name + ": ");
  const std::optional<std::string> again =
      key ? prompt_without_echo(tty, "Repeat the key: ") : std::nullopt;
  ::close(tty);
  if (!key || !again) return std::nullopt;
  // Both lines are compared before the carriage return is stripped.
  if (*key != *again) {
    std::fputs("mnemara-syncd: the two keys differ\n", stderr);
    return std::nullopt;
  }
  return without_line_end(*key);
}

}  // namespace mnemara::server
