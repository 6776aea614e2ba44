#include "cli/open_session.h"

#include <iostream>

#include "cli/diagnostics.h"
#include "cli/terminal.h"

namespace mnemara::cli {

int with_open_session(const std::string& directory,
                      const std::function<void(learning_session&, terminal_view&)>& work) {
  const terminal tty;
  terminal_view view(tty, false);
  learning_session session(view, system_text_language());
  const diagnostics log("cannot open " + directory);
  if (session.open(directory, prediction_engine::leave_closed) == open_result::not_accessible) {
    std::cerr << "mnemara: cannot open the data directory " << directory << ": "
              << session.why_not_accessible() << '\n';
    return 2;
  }
  work(session, view);
  if (session.close() != close_result::closed) {
    std::cerr << "mnemara: cannot save the database in " << directory << '\n';
    return 1;
  }
  return 0;
}

}  // namespace mnemara::cli
