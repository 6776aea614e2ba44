// The user's terminal, used only when standard input is one as well, so
// that a script or a pipe never waits for an answer.
#pragma once

#include <string>
#include <string_view>

namespace mnemara::cli {

class terminal {
 public:
  terminal();
  ~terminal();
  terminal(const terminal&) = delete;
  terminal& operator=(const terminal&) = delete;

  bool available() const { return fd_ >= 0; }
  void write(std::string_view text) const;
  // One line without its end; what was typed before end of input otherwise.
  std::string read_line() const;
  // A line typed without echo.
  std::string read_secret() const;

 private:
  int fd_ = -1;
};

}  // namespace mnemara::cli
