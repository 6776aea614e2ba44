/*
 * Keeps dated copies of the in-memory database in the backups folder and prunes them by age and by
 * total size. Only names of exactly elements-YYYY-MM-DD.bin with a date that day_of accepts are
 * listed, so elements-replaced-… files are never listed, dropped or offered for restore.
 * save_daily_backup writes through write_bin and then deletes whatever backups_to_drop picks from
 * a fresh listing. find_readable_backup loads candidates into the shared db and frees them again,
 * so it must not run while a database is open. restore_backup copies the backup to a temporary
 * file, sets the copy's modification time to the backup's, then swaps it in with renames.
 */
#include "core/backups.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <system_error>

#include "core/binary_file.h"
#include "core/category_tree.h"
#include "core/data_dir.h"
#include "core/database.h"
#include "core/error_log.h"
#include "core/files.h"
#include "platform/clock.h"

namespace mnemara {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view prefix = "elements-";
constexpr std::string_view suffix = ".bin";
// list_backups requires a filename length of exactly prefix + 10 + suffix.
constexpr std::size_t date_length = 10;  // YYYY-MM-DD

// Pads to two digits for non-negative values, e.g. 7 gives "07" and 12 gives "12".
std::string two_digits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

std::string date_of(const platform::wall_clock_fields& f) {
  return std::to_string(f.year) + '-' + two_digits(f.month) + '-' + two_digits(f.day);
}

// Any character other than '0' to '9' gives nullopt. Callers pass fixed-width pieces of at most
// four digits, so the result cannot overflow.
std::optional<int> number(std::string_view digits) {
  int n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n;
}

// Days since 1970-01-01 of a YYYY-MM-DD date (the civil calendar's count).
std::optional<long> day_of(std::string_view date) {
  if (date.size() != date_length || date[4] != '-' || date[7] != '-') return std::nullopt;
  const auto y0 = number(date.substr(0, 4));
  const auto m = number(date.substr(5, 2));
  const auto d = number(date.substr(8, 2));
  if (!y0 || !m || !d || *m < 1 || *m > 12 || *d < 1 || *d > 31) return std::nullopt;
  // Years are counted from March, so that a leap day ends the year. Tracing 1970-01-01: y = 1969,
  // era = 4, year_of_era = 369, day_of_year = 306, day_of_era = 135080, and 4 × 146097 + 135080 −
  // 719468 = 0.
  const long y = *y0 - (*m <= 2 ? 1 : 0);
  const long era = y / 400;
  const long year_of_era = y - era * 400;
  const long day_of_year = (153 * (*m + (*m > 2 ? -3 : 9)) + 2) / 5 + *d - 1;
  const long day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

// Weeks from Monday to Sunday: 1970-01-01 was a Thursday.
long week_of(long day) { return (day + 3) / 7; }

std::string backup_path(const std::string& date) {
  return data_path(std::string(backups_folder) + std::string(prefix) + date + std::string(suffix));
}

// A file that is missing or cannot be stat'ed counts as 0 bytes, so it costs nothing against the
// budget.
std::uint64_t file_size_or_zero(const std::string& path) {
  std::error_code error;
  const auto size = fs::file_size(path, error);
  return error ? 0 : static_cast<std::uint64_t>(size);
}

// Releases the elements and categories that load_bin put into db.
void free_loaded() {
  erase_memory_after_ll();
  free_categories();
}

// True only if every write succeeded, the read ended without error and the commit succeeded.
// close_file runs first in the return expression, so the output is closed even after a failure.
bool copy_committed(const std::string& from, const std::string& to) {
  std::FILE* in = fopen_utf8(from, "rb");
  if (!in) return false;
  std::FILE* out = fopen_utf8(to, "wb");
  if (!out) {
    std::fclose(in);
    return false;
  }
  bool copied = true;
  char buffer[1 << 16];
  for (std::size_t n; copied && (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
    copied = write_file(out, buffer, n);
  copied = copied && !std::ferror(in) && commit_file(out);
  std::fclose(in);
  return close_file(out, to) && copied;
}

}  // namespace

// With the error_code overload, a missing folder makes the loop run zero times, so the result is
// empty.
std::vector<backup_file> list_backups() {
  std::vector<backup_file> found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(data_path(backups_folder), error)) {
    const std::string name = entry.path().filename().string();
    if (name.size() != prefix.size() + date_length + suffix.size() || !name.starts_with(prefix) ||
        !name.ends_with(suffix))
      continue;
    const std::string date = name.substr(prefix.size(), date_length);
    if (!day_of(date)) continue;
    found.push_back({date, entry.path().string(), file_size_or_zero(entry.path().string())});
  }
  // YYYY-MM-DD strings sort in date order, so comparing them with > puts the newest first.
  std::sort(found.begin(), found.end(),
            [](const backup_file& a, const backup_file& b) { return a.date > b.date; });
  return found;
}

std::string backup_date_today() { return date_of(platform::local_wall_clock()); }

std::vector<backup_file> backups_to_drop(const std::vector<backup_file>& newest_first,
                                         const std::string& today, std::uint64_t database_bytes) {
  const long now = day_of(today).value_or(0);
  std::vector<backup_file> kept;
  std::vector<backup_file> dropped;
  std::set<long> weeks_kept;
  for (const backup_file& b : newest_first) {
    const long day = day_of(b.date).value_or(0);
    const long age = now - day;
    // Ages 0 to 6 are kept as dailies. For example, with now = 100, day 94 is kept and day 93
    // falls into the weekly window of ages 7 to 34.
    bool keep = age >= 0 && age < daily_backups_kept;
    // Newest first: the first backup met in a week is its newest.
    if (age >= daily_backups_kept && age < daily_backups_kept + 7 * weekly_backups_kept &&
        weeks_kept.size() < weekly_backups_kept)
      keep = weeks_kept.insert(week_of(day)).second;
    (keep ? kept : dropped).push_back(b);
  }
  // Within the budget, the oldest going first; the newest always stays.
  std::uint64_t total = 0;
  for (const backup_file& b : kept) total += b.bytes;
  // kept is still newest first, so back() is the oldest. If database_bytes is 0, every backup but
  // the newest is dropped.
  while (kept.size() > 1 && total > backup_budget_factor * database_bytes) {
    total -= kept.back().bytes;
    dropped.push_back(kept.back());
    kept.pop_back();
  }
  return dropped;
}

int save_daily_backup() {
  const std::string today = backup_date_today();
  const std::string path = backup_path(today);
  // Returns 0 without writing anything once today's file exists.
  if (fs::exists(path)) return 0;
  std::error_code error;
  fs::create_directories(data_path(backups_folder), error);
  if (write_bin(data_path(std::string(backups_folder) + "elements.tmp"), path) != 0) {
    error_log("ERROR: cannot write the backup \"%s\"\n", path.c_str());
    return 1;
  }
  // Pruning runs after the write, so today's backup is in the listing with age 0 and is kept.
  for (const backup_file& b :
       backups_to_drop(list_backups(), today, file_size_or_zero(data_path("elements.bin"))))
    delete_file(b.path);
  return 0;
}

std::optional<readable_backup> find_readable_backup(const std::optional<std::string>& date) {
  for (const backup_file& b : list_backups()) {
    // Dates are unique per name, so a given date tries at most one file.
    if (date && b.date != *date) continue;
    const bool loaded = load_bin(b.path) == 0;
    // The count is read before free_loaded releases the loaded data.
    const std::uint32_t items = db.element_count;
    free_loaded();
    if (loaded) return readable_backup{b, items};
  }
  return std::nullopt;
}

int restore_backup(const backup_file& backup, std::string* kept_as) {
  const std::string temporary = data_path("elements.tmp");
  const std::string database = data_path("elements.bin");
  if (!copy_committed(backup.path, temporary)) {
    delete_file(temporary);
    return 1;
  }
  std::error_code error;
  // As old as the backup, so that the sync sees the database as of then.
  fs::last_write_time(temporary, fs::last_write_time(backup.path, error), error);
  if (fs::exists(database)) {
    fs::create_directories(data_path(backups_folder), error);
    const platform::wall_clock_fields now = platform::local_wall_clock();
    const std::string aside =
        data_path(std::string(backups_folder) + "elements-replaced-" + date_of(now) + '-' +
                  two_digits(now.hour) + two_digits(now.minute) + two_digits(now.second) + ".bin");
    // The current database is moved aside first. If that rename fails, only the temporary copy is
    // removed and the database stays as it was.
    if (rename_file(database, aside) != 0) {
      delete_file(temporary);
      return 1;
    }
    if (rename_file(temporary, database) != 0) {
      rename_file(aside, database);  // no database at all would read as a new, empty one
      return 1;
    }
    // kept_as is set only when an existing database was moved aside.
    if (kept_as) *kept_as = aside;
    return 0;
  }
  return rename_file(temporary, database);
}

}  // namespace mnemara
