// A real terminal for full-screen commands: a private tmux server, its
// screen read back as text. Tests skip when tmux is not installed (the CI
// machine installs it).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <string>
#include <thread>

#include "tests/support/run_command.h"

namespace mnemara::testing {

class tmux_terminal {
 public:
  static bool available() { return run_command("command -v tmux >/dev/null").exit_code == 0; }

  // The socket lives in `dir`, so tests never meet the user's tmux.
  explicit tmux_terminal(const std::string& dir)
      : tmux_("tmux -f /dev/null -S " + dir + "tmux.sock") {}
  ~tmux_terminal() { run_command(tmux_ + " kill-server 2>/dev/null"); }
  tmux_terminal(const tmux_terminal&) = delete;
  tmux_terminal& operator=(const tmux_terminal&) = delete;

  // A window of `columns` x `rows` running the shell command line.
  bool start(const std::string& name, const std::string& command, int columns = 80, int rows = 24) {
    return run_command("env TERM=xterm-256color " + tmux_ + " new-session -d -s " + name + " -x " +
                       std::to_string(columns) + " -y " + std::to_string(rows) + " " +
                       quoted(command))
               .exit_code == 0;
  }

  // Keys in tmux's names ("Space", "C-c", "q").
  void keys(const std::string& name, const std::string& keys) {
    run_command(tmux_ + " send-keys -t " + name + " " + keys);
  }

  std::string screen(const std::string& name) {
    return run_command(tmux_ + " capture-pane -p -t " + name + " 2>/dev/null").out;
  }

  void resize(const std::string& name, int columns, int rows) {
    run_command(tmux_ + " resize-window -t " + name + " -x " + std::to_string(columns) + " -y " +
                std::to_string(rows));
  }

  // Closes the window: the program in it gets SIGHUP, as when a terminal
  // or an SSH connection goes away.
  // The process the window runs (started with exec, the program itself).
  std::string pane_pid(const std::string& name) {
    std::string pid = run_command(tmux_ + " list-panes -t " + name + " -F '#{pane_pid}'").out;
    while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) pid.pop_back();
    return pid;
  }

  void close(const std::string& name) { run_command(tmux_ + " kill-session -t " + name); }

  // The screen once it holds `text`; what it held last when it never did.
  std::string wait_for(const std::string& name, const std::string& text) {
    return wait_for_all(name, {text});
  }

  // The screen once it holds every one of `texts`: a program draws a screen
  // in parts, and a busy machine may show the first part alone for a while.
  std::string wait_for_all(const std::string& name, std::initializer_list<std::string> texts) {
    return wait_until(name, [&](const std::string& s) {
      return std::all_of(texts.begin(), texts.end(), [&](const std::string& text) {
        return s.find(text) != std::string::npos;
      });
    });
  }

  std::string wait_until(const std::string& name,
                         const std::function<bool(const std::string&)>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::string shown;
    while (std::chrono::steady_clock::now() < deadline) {
      shown = screen(name);
      if (done(shown)) return shown;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "the screen never became what was waited for:\n" << shown;
    return shown;
  }

 private:
  static std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
  }

  std::string tmux_;
};

}  // namespace mnemara::testing
