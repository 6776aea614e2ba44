// mnemara-syncd: the sync server that keeps each account's learning database
// for the devices that sync with it.
#include <cstdio>
#include <string>
#include <vector>

#include "server/account_command.h"
#include "server/migrate_command.h"
#include "server/serve_command.h"

namespace {

// Printed to standard output for an explicit help request, and to standard error after the message
// when the command is missing or unknown.
constexpr const char* usage =
    "usage: mnemara-syncd COMMAND [ARGS]\n"
    "\n"
    "commands:\n"
    "  serve [--db FILE] [--listen ADDR] [--port N] [--keep N] [--max-connections N]\n"
    "        [--max-per-address N] [--max-unauthenticated N] [--login-grace SECONDS]\n"
    "        [--max-sync-memory MIB] [--max-stored-mib N]\n"
    "                          serve devices (port 112 unless --port; 0 picks a free one)\n"
    "  account add|set-key NAME [--db FILE]\n"
    "                          add an account or give it a new key (read from standard input)\n"
    "  account remove NAME [--db FILE]\n"
    "  account list [--db FILE]\n"
    "  account history NAME [--db FILE]\n"
    "                          the stored versions of an account's database\n"
    "  account restore NAME [--version N] [--db FILE]\n"
    "                          bring back the version before the current one (or version N)\n"
    "  migrate --from DB --to DB\n"
    "                          copy every account with its versions into another storage\n"
    "\n"
    "DB (--db FILE): an SQLite file, or a PostgreSQL connection string\n"
    "(postgresql://USER@HOST/NAME, postgres://... or \"host=... dbname=...\").\n";

}  // namespace

int main(int argc, char** argv) {
  // argv[0], the program name, is skipped.
  const std::vector<std::string> args(argv + 1, argv + argc);
  // With no arguments the usage goes to standard error and the exit status is 2; --help, -h and
  // help print it to standard output and exit 0.
  if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    std::fputs(usage, args.empty() ? stderr : stdout);
    return args.empty() ? 2 : 0;
  }
  // The command word is dropped, so each run_ function receives only its own arguments.
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (args[0] == "serve") return mnemara::server::run_serve(rest);
  if (args[0] == "account") return mnemara::server::run_account(rest);
  if (args[0] == "migrate") return mnemara::server::run_migrate(rest);
  // An unknown command exits with 2, the same status as a missing one.
  std::fprintf(stderr, "mnemara-syncd: unknown command \"%s\"\n%s", args[0].c_str(), usage);
  return 2;
}
