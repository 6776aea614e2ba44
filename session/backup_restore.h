// Putting a daily backup in elements.bin's place in a data directory that
// no program has open (`mnemara restore-backup`); the window restores
// through learning_session::open_backup.
#pragma once

#include <optional>
#include <string>

// For the callers: readable_backup.
#include "core/backups.h"

namespace mnemara {

struct backup_restore {
  enum class outcome { restored, none_readable, held_elsewhere, not_put_in_place };
  outcome result = outcome::none_readable;
  std::string backups_folder;  // the directory's backups/
  readable_backup backup;      // the one chosen, unless none_readable
  std::string replaced;        // where the file it replaced is kept; may be empty
  int error = 0;               // errno of not_put_in_place
};

// The newest backup that reads (of `date` when given), put in place under
// the directory's lock: a program with the database open would write its
// own over the restored file.
backup_restore restore_daily_backup(const std::string& directory,
                                    const std::optional<std::string>& date);

}  // namespace mnemara
