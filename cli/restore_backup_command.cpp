/*
 * Reads an optional data directory and backup date, asks restore_daily_backup to put a daily
 * backup in place, and turns the outcome into one line and an exit code. No session is opened, so
 * the messages follow the system language. On success it prints the restored backup's date and
 * item count, and also where the replaced file was kept when there was one.
 */
#include "cli/restore_backup_command.h"

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <optional>

#include "cli/default_paths.h"
#include "platform/bilingual_text.h"
#include "platform/system_error_text.h"
#include "session/backup_restore.h"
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

// Any number of "--data DIR" pairs may appear, with the last winning, and at most one word not
// starting with "-" becomes the date. A second such word, or any other dash word, is wrong usage.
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

// Writes one prefixed line to stderr and returns the code, so each failing case ends in one
// statement.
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
  // Without a date the newest backup that reads is chosen.
  const backup_restore restore = restore_daily_backup(options->directory, options->date);
  // Points into restore, which lives to the end of the function; used by both the failure and the
  // success messages.
  const readable_backup* backup = &restore.backup;
  switch (restore.result) {
    case backup_restore::outcome::none_readable: {
      // The leading space lets one format serve both cases. With date D the line reads "no backup
      // D that reads in FOLDER"; without a date it reads "no backup that reads in FOLDER".
      const std::string which = options->date ? " " + *options->date : "";
      return fail(1, formatted(in_language(no_readable_backup_text, system_text_language()),
                               which.c_str(), restore.backups_folder.c_str()));
    }
    case backup_restore::outcome::held_elsewhere:
      // A directory held by another program gives 2, the same code as wrong usage.
      return fail(2, formatted(in_language(restore_locked_text, system_text_language()),
                               options->directory.c_str()));
    case backup_restore::outcome::not_put_in_place:
      return fail(1, formatted(in_language(restore_failed_text, system_text_language()),
                               backup->file.path.c_str(),
                               system_error_text(restore.error, system_text_language()).c_str()));
    case backup_restore::outcome::restored:
      break;
  }
  // No line end yet, so the kept-file sentence continues on the same line.
  std::cout << formatted(in_language(restored_text, system_text_language()),
                         backup->file.date.c_str(), backup->items);
  // An empty replaced path leaves that sentence out.
  if (!restore.replaced.empty())
    std::cout << formatted(in_language(replaced_kept_text, system_text_language()),
                           restore.replaced.c_str());
  std::cout << '\n';
  return 0;
}

}  // namespace mnemara::cli
