#include "cli/restore_backup_command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>

#include "cli/default_paths.h"
#include "core/backups.h"
#include "core/data_dir.h"
#include "platform/bilingual_text.h"
#include "platform/file_lock.h"
#include "session/formatted.h"

namespace mnemara::cli {
namespace {

constexpr bilingual_text no_readable_backup_text{"no backup%s that reads in %s",
                                                 "brak czytelnej kopii%s w %s"};
constexpr bilingual_text restore_locked_text{
    "cannot restore into %s: another program has it open",
    "nie można przywrócić w %s: inny program ma ją otwartą"};
constexpr bilingual_text restore_failed_text{"the backup %s could not be put in place: %s",
                                             "nie udało się przywrócić kopii %s: %s"};
constexpr bilingual_text restored_text{"Restored the backup of %s (items: %u).",
                                       "Przywrócono kopię z %s (jednostek: %u)."};
constexpr bilingual_text replaced_kept_text{" The file it replaced is kept as %s.",
                                            " Zastąpiony plik zachowano jako %s."};

constexpr const char* usage = "usage: mnemara restore-backup [--data DIR] [DATE]\n";

struct restore_options {
  std::string directory;
  std::optional<std::string> date;
};

std::optional<restore_options> parse(const std::vector<std::string>& args) {
  restore_options options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--data" && i + 1 < args.size()) {
      options.directory = args[++i];
    } else if (!args[i].starts_with("-") && !options.date) {
      options.date = args[i];
    } else {
      return std::nullopt;
    }
  }
  if (options.directory.empty()) options.directory = default_data_directory();
  return options;
}

int fail(int code, const std::string& line) {
  std::cerr << "mnemara: " << line << '\n';
  return code;
}

}  // namespace

int run_restore_backup(const std::vector<std::string>& args) {
  const std::optional<restore_options> options = parse(args);
  if (!options) {
    std::cerr << usage;
    return 2;
  }
  set_data_dir(options->directory.c_str());
  const std::string backups = data_path(backups_folder);
  const std::optional<readable_backup> backup = find_readable_backup(options->date);
  if (!backup) {
    const std::string which = options->date ? " " + *options->date : "";
    return fail(1, formatted(in_language(no_readable_backup_text, system_text_language()),
                             which.c_str(), backups.c_str()));
  }
  // Under the directory's lock: a program with the database open would
  // write its own over the restored file.
  const platform::file_lock lock(data_path("lockfile"));
  if (lock.status() != platform::file_lock::state::held)
    return fail(2, formatted(in_language(restore_locked_text, system_text_language()),
                             options->directory.c_str()));
  std::string replaced;
  const bool restored = restore_backup(backup->file, &replaced) == 0;
  const int error = errno;
  std::remove(data_path("lockfile").c_str());
  if (!restored)
    return fail(1, formatted(in_language(restore_failed_text, system_text_language()),
                             backup->file.path.c_str(), std::strerror(error)));
  std::cout << formatted(in_language(restored_text, system_text_language()),
                         backup->file.date.c_str(), backup->items);
  if (!replaced.empty())
    std::cout << formatted(in_language(replaced_kept_text, system_text_language()),
                           replaced.c_str());
  std::cout << '\n';
  return 0;
}

}  // namespace mnemara::cli
