// mnemara restore-backup: puts a backup of the data directory in place of
// its elements.bin (the replaced file is kept in backups/).
#pragma once

#include <string>
#include <vector>

namespace mnemara::cli {

// Arguments after "restore-backup": [--data DIR] [DATE]; without DATE the
// newest backup that reads. Exit code 0 restored, 1 no such backup that
// reads or it could not be put in place, 2 wrong usage or the directory in
// use.
int run_restore_backup(const std::vector<std::string>& args);

}  // namespace mnemara::cli
