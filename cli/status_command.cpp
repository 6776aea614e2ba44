/*
 * Accepts either no arguments, for the default data directory, or exactly "--data DIR";
 * with_open_session opens that directory and the callback prints the session's start banner.
 */
#include "cli/status_command.h"

#include <iostream>
#include <string>

#include "cli/default_paths.h"
#include "cli/open_session.h"
#include "session/learning_session.h"

namespace mnemara::cli {

int run_status(const std::vector<std::string>& args) {
  std::string directory;
  if (args.size() == 2 && args[0] == "--data") {
    directory = args[1];
  } else if (!args.empty()) {
    std::cerr << "usage: mnemara status [--data DIR]\n";
    return 2;
  } else {
    directory = default_data_directory();
  }
  return with_open_session(directory, [](learning_session& session, terminal_view& view) {
    view.show(session.start_banner());
  });
}

}  // namespace mnemara::cli
