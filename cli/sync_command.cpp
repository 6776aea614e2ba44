/*
 * Runs one sync from the command line: parse_options reads the command word and flags,
 * fill_defaults completes them from the stored sync settings, account_key finds the key, and
 * sync_database opens the data directory, runs the sync and closes it. The server and account are
 * checked before any key is asked for, so a bad address or a missing account fails without a
 * prompt. Exit codes: 2 for usage or an inaccessible directory, 1 for a missing key, a failed save
 * or a cancelled sync, else sync_exit_code of the result.
 */
#include "cli/sync_command.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string_view>

#include "cli/default_paths.h"
#include "cli/diagnostics.h"
#include "cli/terminal.h"
#include "cli/terminal_view.h"
#include "platform/bilingual_text.h"
#include "session/formatted.h"
#include "session/learning_session.h"
#include "session/sync_exit_code.h"
#include "settings/sync_settings.h"
#include "sync/sync_engine.h"
#include "sync/sync_result_text.h"

namespace mnemara::cli {
namespace {

constexpr bilingual_text key_prompt_text{"Sync key for %s: ", "Klucz synchronizacji dla %s: "};
constexpr bilingual_text sync_ended_text{"Sync ended with result %d.",
                                         "Synchronizacja zakończona z wynikiem %d."};

constexpr const char* usage =
    "usage: mnemara sync auto|import|export|import-overwrite|export-overwrite\n"
    "                    [--data DIR] [--server HOST[:PORT]] [--account NAME] [--yes]\n"
    "  what is not given comes from the settings; the account's key is read from\n"
    "  MNEMARA_SYNC_KEY, else the settings (for their account), else asked for on the terminal;\n"
    "  --yes answers yes to the questions before an import or export replaces work\n"
    "  (changes made here since the last sync, another machine's changes on the server,\n"
    "  another database)\n";

constexpr const char* key_variable = "MNEMARA_SYNC_KEY";

// Filled first by parse_options; fill_defaults then fills only the fields still empty, so
// command-line values win over the settings.
struct sync_options {
  sync_command command = sync_command::autosync;
  int first_mode = SYNC_AUTO;
  std::string data_dir;
  std::string server;  // empty: the default server
  std::string account;
  std::string stored_key;  // the settings' key, when the account is theirs
  bool yes = false;
};

struct command_word {
  std::string_view word;
  sync_command command;
  int first_mode;
};

// Import and export each have two words; the overwrite forms differ only in the first mode passed
// to run_sync.
constexpr command_word command_words[] = {
    {"auto", sync_command::autosync, SYNC_AUTO},
    {"import", sync_command::import_database, SYNC_IMPORT},
    {"export", sync_command::export_database, SYNC_EXPORT},
    {"import-overwrite", sync_command::import_database, SYNC_IMPORT_OVERWRITE},
    {"export-overwrite", sync_command::export_database, SYNC_EXPORT_OVERWRITE},
};

bool set_command(std::string_view word, sync_options& options) {
  for (const command_word& known : command_words) {
    if (known.word != word) continue;
    options.command = known.command;
    options.first_mode = known.first_mode;
    return true;
  }
  return false;
}

// The field an option's value goes into, or null for an unknown option, which parse_options treats
// as a usage error.
std::string* value_of_option(std::string_view option, sync_options& options) {
  if (option == "--data") return &options.data_dir;
  if (option == "--server") return &options.server;
  if (option == "--account") return &options.account;
  return nullptr;
}

// Example: {"export", "--data", "/d", "--yes"} gives export_database, SYNC_EXPORT, data_dir "/d"
// and yes; {"auto", "--server"} fails because the option has no value; a repeated option keeps its
// last value.
std::optional<sync_options> parse_options(const std::vector<std::string>& args) {
  sync_options options;
  if (args.empty() || !set_command(args[0], options)) return std::nullopt;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--yes") {
      options.yes = true;
      continue;
    }
    std::string* value = value_of_option(args[i], options);
    if (!value || i + 1 == args.size()) return std::nullopt;
    *value = args[++i];
  }
  return options;
}

// Whatever the command line leaves out comes from the settings. Their key
// belongs to their account only.
void fill_defaults(sync_options& options) {
  const std::optional<sync_settings> stored = load_sync_settings();
  // Without settings only the data directory gets a default; server and account stay as given, so
  // a missing account is reported later by run_sync.
  if (!stored) {
    if (options.data_dir.empty()) options.data_dir = default_data_directory();
    return;
  }
  if (options.data_dir.empty()) options.data_dir = stored->data_dir;
  if (options.server.empty()) options.server = stored->server;
  if (options.account.empty()) options.account = stored->account_name;
  // The stored key is kept only when the final account, given or stored, equals the settings'
  // account; another --account must get its key from the environment or the terminal.
  if (options.account == stored->account_name) options.stored_key = stored->account_key;
}

// The key from the environment, else the settings, else typed at the
// terminal; none when none can give one.
std::optional<std::string> account_key(const sync_options& options, const terminal& tty) {
  // Only the variable's presence is tested: a set but empty variable still supplies the key and
  // ends the search.
  if (const char* key = std::getenv(key_variable)) return std::string(key);
  if (!options.stored_key.empty()) return options.stored_key;
  // Without a terminal nothing is asked, so a script ends with the missing-key error instead of
  // waiting.
  if (!tty.available()) return std::nullopt;
  tty.write(
      formatted(in_language(key_prompt_text, system_text_language()), options.account.c_str()));
  return tty.read_secret();
}

int sync_database(const sync_options& options, learning_session& session) {
  const diagnostics log("cannot open " + options.data_dir);
  // Only not_accessible stops here; any other open result goes on to the sync.
  if (session.open(options.data_dir, prediction_engine::start) == open_result::not_accessible) {
    std::cerr << "mnemara: cannot open the data directory " << options.data_dir << '\n';
    return 2;
  }
  const sync_outcome outcome = session.run_sync(options.command, options.first_mode);
  // No message of its own, yet a command-line user wants a line.
  if (!outcome.reported)
    std::cout << formatted(in_language(sync_ended_text, system_text_language()), outcome.result)
              << '\n';
  // The database is closed and saved even after a failed or cancelled sync; a failed save outranks
  // the sync result and gives 1.
  if (session.close() != close_result::closed) {
    std::cerr << "mnemara: cannot save the database in " << options.data_dir << '\n';
    return 1;
  }
  // A cancelled sync gives 1 whatever its result; otherwise sync_exit_code turns the result into 0
  // or 1.
  return outcome.cancelled ? 1 : sync_exit_code(outcome.result);
}

}  // namespace

int run_sync(const std::vector<std::string>& args) {
  std::optional<sync_options> options = parse_options(args);
  if (!options) {
    std::cerr << usage;
    return 2;
  }
  fill_defaults(*options);
  const terminal tty;
  // With --yes the view answers every overwrite question Yes without asking.
  terminal_view view(tty, options->yes);
  learning_session session(view, system_text_language());
  // Checked before the account and key, so a malformed address fails before any prompt.
  if (!session.use_sync_server(options->server)) {
    std::cerr << "mnemara sync: malformed server address \"" << options->server << "\"\n";
    return 2;
  }
  if (options->account.empty()) {
    std::cerr << "mnemara sync: no account name: give --account NAME or set it in the settings\n"
              << usage;
    return 2;
  }
  std::optional<std::string> key = account_key(*options, tty);
  if (!key) {
    std::cerr << "mnemara sync: no sync key: set " << key_variable << " or run in a terminal\n";
    return 1;
  }
  session.use_sync_account(options->account, *key);
  // Zeroes the key's characters once the session has been given it, so this string no longer holds
  // the key.
  std::fill(key->begin(), key->end(), '\0');
  return sync_database(*options, session);
}

}  // namespace mnemara::cli
