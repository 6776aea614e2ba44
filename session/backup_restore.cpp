/*
 * Restores a daily backup for the command line. It points the data paths at the given directory,
 * picks a readable backup, and replaces elements.bin only while it holds the directory's lockfile.
 */
#include "session/backup_restore.h"

#include <cerrno>
#include <cstdio>

#include "core/data_dir.h"
#include "platform/file_lock.h"

namespace mnemara {

backup_restore restore_daily_backup(const std::string& directory,
                                    const std::optional<std::string>& date) {
  backup_restore restore;
  // This sets the data directory for the whole process, so every data_path below resolves inside
  // `directory`.
  set_data_dir(directory.c_str());
  restore.backups_folder = data_path(backups_folder);
  const std::optional<readable_backup> backup = find_readable_backup(date);
  // The result stays none_readable, with only backups_folder filled in.
  if (!backup) return restore;
  restore.backup = *backup;
  const platform::file_lock lock(data_path("lockfile"));
  if (lock.status() != platform::file_lock::state::held) {
    restore.result = backup_restore::outcome::held_elsewhere;
    return restore;
  }
  const bool restored = restore_backup(backup->file, &restore.replaced) == 0;
  // errno is read straight after restore_backup, before std::remove can overwrite it.
  restore.error = errno;
  std::remove(data_path("lockfile").c_str());
  restore.result =
      restored ? backup_restore::outcome::restored : backup_restore::outcome::not_put_in_place;
  return restore;
}

}  // namespace mnemara
