// Rolling copies of elements.bin in the data directory's backups/ folder,
// one a day, named elements-YYYY-MM-DD.bin by the local date and written by
// the same atomic save as elements.bin. Kept: the last 7 days, and the
// newest of each of the 4 weeks before them; never more bytes in all than
// backup_budget_factor times the database file, the oldest going first.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mnemara {

constexpr const char* backups_folder = "backups/";
constexpr std::uint64_t backup_budget_factor = 4;
constexpr int daily_backups_kept = 7;
constexpr int weekly_backups_kept = 4;

struct backup_file {
  std::string date;  // YYYY-MM-DD
  std::string path;
  std::uint64_t bytes = 0;
};

// The data directory's backups, newest first.
std::vector<backup_file> list_backups();

// The local date by the clock, as backups are named.
std::string backup_date_today();

// Writes today's backup from the open database when there is none yet, then
// removes those the rule no longer keeps. 0 when today's backup stands.
int save_daily_backup();

// The backups (newest first) that the rule drops on `today`, beside a
// database file of database_bytes.
std::vector<backup_file> backups_to_drop(const std::vector<backup_file>& newest_first,
                                         const std::string& today, std::uint64_t database_bytes);

struct readable_backup {
  backup_file file;
  std::uint32_t items = 0;
};

// The newest backup that load_bin reads (of `date` when given), with its
// item count. Only while the database is closed: each is loaded and freed.
std::optional<readable_backup> find_readable_backup(const std::optional<std::string>& date = {});

// Puts the backup in elements.bin's place through elements.tmp, with the
// backup's time as its stamp. The file it replaces is kept in backups/ as
// elements-replaced-YYYY-MM-DD-HHMMSS.bin (`kept_as`). 0 restored, 1 not.
int restore_backup(const backup_file& backup, std::string* kept_as = nullptr);

}  // namespace mnemara
