// mnemara: the command-line face of the learning database.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/add_command.h"
#include "cli/dump_command.h"
#include "cli/export_xml_command.h"
#include "cli/find_command.h"
#include "cli/forecast_command.h"
#include "cli/import_command.h"
#include "cli/interval_command.h"
#include "cli/restore_backup_command.h"
#include "cli/review_command.h"
#include "cli/status_command.h"
#include "cli/sync_command.h"
#include "session/fatal_exit.h"

namespace {

// Printed for help, for no command and for an unknown one; each command prints its own usage from
// its run_ function.
constexpr const char* usage =
    "usage: mnemara COMMAND [ARGS]\n"
    "\n"
    "commands:\n"
    "  status [--data DIR]    open a data directory and show today's reviews\n"
    "  forecast [--data DIR] [--days N] [--json]\n"
    "                         show the reviews due on each of the next N days (default 30)\n"
    "  dump [--json] [PATH]   show the database of a data directory or an elements.bin\n"
    "  find [--data DIR] [--json] QUERY\n"
    "                         list the items a query matches (words, cat:A/B, due:N, new, ivl>N, "
    "...)\n"
    "  export-xml [--data DIR] [-o FILE]\n"
    "                         write the database of a data directory as elements.xml text\n"
    "  interval [--data DIR] INTERVAL ELAPSED REPETITIONS GRADE\n"
    "                         show the interval the engine predicts for a question\n"
    "  sync auto|import|export|import-overwrite|export-overwrite\n"
    "       [--data DIR] [--server HOST[:PORT]] [--account NAME] [--yes]\n"
    "                         sync the database of a data directory with the sync server\n"
    "  review [--data DIR] [--mode scheduled|forced|queue] [--category A/B/C]...\n"
    "                         review items full screen in the terminal\n"
    "  add [--data DIR] [--category A/B/C] [--grade G | --queue]\n"
    "      (QUESTION ANSWER | --tsv FILE)\n"
    "                         add items to learning or to the queue\n"
    "  import [--data DIR] [--category A/B/C] FILE\n"
    "                         import a package (.apkg) or a tab-separated file\n"
    "  restore-backup [--data DIR] [DATE]\n"
    "                         put a daily backup (default: the newest that reads) in place\n"
    "                         of elements.bin, keeping the file it replaces\n";

}  // namespace

// The out-of-memory handler is installed before any command runs, so it covers all of them.
int main(int argc, char** argv) {
  mnemara::install_out_of_memory_handler();
  // argv[0] is dropped, so args[0] is the command name.
  const std::vector<std::string> args(argv + 1, argv + argc);
  // Only the first argument is checked for help. "mnemara find --help" goes to find's own parser,
  // which rejects it as an unknown option.
  if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    // A bare "mnemara" is wrong usage: usage goes to stderr and the exit code is 2. Asking for
    // help prints to stdout and gives 0.
    std::fputs(usage, args.empty() ? stderr : stdout);
    return args.empty() ? 2 : 0;
  }
  // Each command receives only the arguments after its name.
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  // Command names match exactly and case-sensitively, and the command's exit code becomes the
  // program's.
  if (args[0] == "add") return mnemara::cli::run_add(rest);
  if (args[0] == "dump") return mnemara::cli::run_dump(rest);
  if (args[0] == "export-xml") return mnemara::cli::run_export_xml(rest);
  if (args[0] == "find") return mnemara::cli::run_find(rest);
  if (args[0] == "forecast") return mnemara::cli::run_forecast(rest);
  if (args[0] == "import") return mnemara::cli::run_import(rest);
  if (args[0] == "interval") return mnemara::cli::run_interval(rest);
  if (args[0] == "restore-backup") return mnemara::cli::run_restore_backup(rest);
  if (args[0] == "review") return mnemara::cli::run_review(rest);
  if (args[0] == "status") return mnemara::cli::run_status(rest);
  if (args[0] == "sync") return mnemara::cli::run_sync(rest);
  // An unknown command gets its name quoted, then the full usage on stderr, and exit code 2.
  std::fprintf(stderr, "mnemara: unknown command \"%s\"\n%s", args[0].c_str(), usage);
  return 2;
}
