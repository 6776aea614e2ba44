// What a front end does for a session: show a message, answer a yes/no
// question. The window implements it with its panes and message boxes, the
// command-line tool with the terminal, the tests with a recording fake.
// Texts arrive in the session's language with "\n" line ends.
#pragma once

#include <string_view>

namespace mnemara {

class session_view {
 public:
  virtual ~session_view() = default;

  // True for Yes. Called on the session's thread, while the session waits.
  virtual bool ask_yes_no(std::string_view caption, std::string_view question) = 0;
  // The same for a question whose safe answer is No, which a front end
  // makes the default (Enter takes it, as Escape does).
  virtual bool ask_yes_no_default_no(std::string_view caption, std::string_view question) {
    return ask_yes_no(caption, question);
  }
  // A message the user reads; nothing is asked.
  virtual void show(std::string_view message) = 0;
};

}  // namespace mnemara
