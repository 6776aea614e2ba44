// mnemara status: opens a data directory and shows the start banner.
#pragma once

#include <string>
#include <vector>

namespace mnemara::cli {

// Arguments after "status". Returns the exit code: 0 shown, 1 the database
// files exist but can't be read (one line says why and names the backup to
// restore), 2 wrong usage or directory not accessible.
int run_status(const std::vector<std::string>& args);

}  // namespace mnemara::cli
