// What the core logs while a command runs, for the command to show: the
// database is not open, so nothing reaches error.log. A fatal condition ends
// the command with one line on stderr and exit code 1.
#pragma once

#include <string>
#include <vector>

namespace mnemara::cli {

class diagnostics {
 public:
  // `subject` names what the command works on, for the fatal line.
  explicit diagnostics(std::string subject);
  ~diagnostics();
  diagnostics(const diagnostics&) = delete;
  diagnostics& operator=(const diagnostics&) = delete;

  const std::vector<std::string>& messages() const { return messages_; }
  // Every message, as logged, to stderr.
  void show() const;

 private:
  std::string subject_;
  std::vector<std::string> messages_;
};

// The first line of a message, for a one-line reason.
std::string first_line(const std::string& message);

// Why load_bin refused `file`, from the system or from what it logged.
std::string why_not_loaded(const std::string& file, const std::vector<std::string>& messages);

}  // namespace mnemara::cli
