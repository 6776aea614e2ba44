// The part every command on an opened data directory shares: open it with
// the lockfile, do the work, save and close, with the same messages and
// exit codes for a directory that cannot be opened or saved.
#pragma once

#include <functional>
#include <string>

#include "cli/terminal_view.h"
#include "session/learning_session.h"

namespace mnemara::cli {

// 0 when the work ran and the database was saved; 2 when the directory
// cannot be opened, 1 when its database cannot be read (one line names the
// backup to restore) or saved.
int with_open_session(const std::string& directory,
                      const std::function<void(learning_session&, terminal_view&)>& work);

// The same for a command with a view of its own; the work's exit code
// stands when the database was saved.
int with_open_session(const std::string& directory, session_view& view, prediction_engine engine,
                      const std::function<int(learning_session&)>& work);

}  // namespace mnemara::cli
