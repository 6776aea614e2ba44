#include "cli/status_command.h"

#include <iostream>
#include <string>

#include "cli/default_paths.h"
#include "cli/diagnostics.h"
#include "cli/terminal.h"
#include "cli/terminal_view.h"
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
  const terminal tty;
  terminal_view view(tty, false);
  learning_session session(view, system_text_language());
  const diagnostics log("cannot open " + directory);
  if (session.open(directory, prediction_engine::leave_closed) == open_result::not_accessible) {
    std::cerr << "mnemara: cannot open the data directory " << directory << ": "
              << session.why_not_accessible() << '\n';
    return 2;
  }
  view.show(session.start_banner());
  if (session.close() != close_result::closed) {
    std::cerr << "mnemara: cannot save the database in " << directory << '\n';
    return 1;
  }
  return 0;
}

}  // namespace mnemara::cli
