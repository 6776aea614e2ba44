// mnemara sync: synchronises the database of a data directory with the
// sync server (autosync, import or export of the whole database).
#pragma once

#include <string>
#include <vector>

namespace mnemara::cli {

// Arguments after "sync". Returns the exit code: 0 synced, imported,
// exported or already in sync; 1 any other outcome; 2 wrong usage or
// directory not accessible. The account key comes from MNEMARA_SYNC_KEY or
// the terminal, never from the arguments.
int run_sync(const std::vector<std::string>& args);

}  // namespace mnemara::cli
