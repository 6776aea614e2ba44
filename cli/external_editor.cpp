/*
 * Lets the user edit a text in their editor: it writes the text plus a newline to a new temporary
 * file, runs $VISUAL, $EDITOR or vi on that file through /bin/sh, reads the file back and deletes
 * it. The result is empty when the file cannot be created or written, the editor fails or exits
 * nonzero, or the file cannot be read back.
 */
#include "cli/external_editor.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace mnemara::cli {
namespace {

std::string editor_command() {
  // VISUAL is tried before EDITOR, and a variable set to an empty value is skipped.
  for (const char* name : {"VISUAL", "EDITOR"}) {
    const char* value = std::getenv(name);
    if (value && *value) return value;
  }
  return "vi";
}

// The editor through the shell, as its variable may carry options; the file
// comes as a separate argument, never inside the command text.
bool run_editor(const std::string& file) {
  // The shell expands "$1" to the file path, quoted, so spaces in the path survive; the extra "sh"
  // becomes $0.
  const std::string command = editor_command() + " \"$1\"";
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    // Default handling is restored in the child, so signal settings the parent made do not pass
    // through exec into the editor.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGQUIT, SIG_DFL);
    ::execl("/bin/sh", "sh", "-c", command.c_str(), "sh", file.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  // A wait interrupted by a signal is retried; any other error counts as failure.
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  // An editor killed by a signal or exiting with a nonzero status means the edit is discarded.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::optional<std::string> read_back(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  std::string edited = std::move(text).str();
  // Only one trailing newline is removed, the one edit_in_editor added; others stay.
  if (edited.ends_with('\n')) edited.pop_back();
  return edited;
}

}  // namespace

std::optional<std::string> edit_in_editor(const std::string& text) {
  std::string file = (std::filesystem::temp_directory_path() / "mnemara-item-XXXXXX").string();
  // mkstemp fills in the XXXXXX part of the buffer in place and creates a new file that did not
  // exist before.
  const int fd = ::mkstemp(file.data());
  if (fd < 0) return std::nullopt;
  const std::string contents = text + "\n";
  const bool written =
      ::write(fd, contents.data(), contents.size()) == static_cast<ssize_t>(contents.size());
  ::close(fd);
  std::optional<std::string> edited;
  // The file is read back only when the full text was written and the editor succeeded.
  if (written && run_editor(file)) edited = read_back(file);
  ::unlink(file.c_str());
  return edited;
}

}  // namespace mnemara::cli
