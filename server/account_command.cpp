/*
 * Runs the account subcommands against the store. run_account accepts list alone, or one of the
 * named commands with a single account name. It prepares and opens the store at --db or the
 * default path, then passes the store, the name and the parsed options to the command. Each
 * command prints its outcome and returns 0, or writes a message to standard error and returns 1. A
 * command line that does not fit prints the usage and returns 2.
 */
#include "server/account_command.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <memory>

#include "server/account_store.h"
#include "server/arguments.h"
#include "server/database_path.h"
#include "server/key_input.h"
#include "server/login_check.h"
#include "server/server_log.h"
#include "server/store_location.h"

namespace mnemara::server {
namespace {

constexpr const char* usage =
    "usage: mnemara-syncd account add|set-key NAME [--db FILE]   (key from standard input)\n"
    "       mnemara-syncd account remove NAME [--db FILE]\n"
    "       mnemara-syncd account list [--db FILE]\n"
    "       mnemara-syncd account history NAME [--db FILE]\n"
    "       mnemara-syncd account restore NAME [--version N] [--db FILE]\n";

std::int64_t now_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// A time that gmtime_r cannot convert prints as a question mark.
std::string utc_text(std::int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm fields{};
  char text[32] = "?";
  if (::gmtime_r(&t, &fields)) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &fields);
  return text;
}

// Always returns 1, so a command fails in one statement; the name goes through printable before it
// is shown.
int fail(const char* format, const std::string& name) {
  std::fprintf(stderr, format, printable(name).c_str());
  return 1;
}

std::optional<std::string> new_key(const std::string& name) {
  const std::optional<std::string> key = read_account_key(name);
  if (key && valid_account_key(*key)) return key;
  std::fputs("mnemara-syncd: a key has 1 to 15 bytes (no zero byte)\n", stderr);
  return std::nullopt;
}

// Borrows the store, the name and the parsed arguments for one command call; only restore reads
// parsed.
struct command_input {
  account_store& store;
  const std::string& name;
  const arguments& parsed;
};

int add(const command_input& in) {
  if (!valid_account_name(in.name))
    return fail("mnemara-syncd: an account name has 1 to 63 bytes: %s\n", in.name);
  // Checked here for a clear message before any key is read from standard input; add_account still
  // refuses a name added meanwhile by another process, with the same message.
  if (in.store.find_account(in.name))
    return fail("mnemara-syncd: account %s exists already\n", in.name);
  const std::optional<std::string> key = new_key(in.name);
  if (!key) return 1;
  if (!in.store.add_account(in.name, *key))
    return fail("mnemara-syncd: account %s exists already\n", in.name);
  std::printf("added account %s\n", printable(in.name).c_str());
  return 0;
}

int set_key(const command_input& in) {
  if (!in.store.find_account(in.name)) return fail("mnemara-syncd: no account %s\n", in.name);
  const std::optional<std::string> key = new_key(in.name);
  if (!key) return 1;
  // An account removed since the lookup gives the same message.
  if (!in.store.set_key(in.name, *key)) return fail("mnemara-syncd: no account %s\n", in.name);
  std::printf("new key for account %s\n", printable(in.name).c_str());
  return 0;
}

int remove(const command_input& in) {
  if (!in.store.remove_account(in.name)) return fail("mnemara-syncd: no account %s\n", in.name);
  std::printf("removed account %s with its versions\n", printable(in.name).c_str());
  return 0;
}

void print_version(const version_info& v) {
  std::printf("  version %lld  %s  %s  %u elements, %u queue entries\n",
              static_cast<long long>(v.number), utc_text(v.stored_at).c_str(), v.origin.c_str(),
              v.elements, v.queue_entries);
}

int history(const command_input& in) {
  const std::optional<account> found = in.store.find_account(in.name);
  if (!found) return fail("mnemara-syncd: no account %s\n", in.name);
  std::printf("%s\n", printable(in.name).c_str());
  // Oldest first, so the current version prints last.
  for (const version_info& v : in.store.versions(found->id)) print_version(v);
  return 0;
}

int restore(const command_input& in) {
  const std::optional<account> found = in.store.find_account(in.name);
  if (!found) return fail("mnemara-syncd: no account %s\n", in.name);
  std::optional<std::int64_t> wanted;
  if (in.parsed.options.contains("--version")) {
    // Without --version the store takes the version before the current one.
    wanted = parse_number(in.parsed.option("--version"), 1, INT64_MAX);
    if (!wanted) return fail("mnemara-syncd: --version needs a version number (%s)\n", in.name);
  }
  const std::optional<std::int64_t> restored =
      in.store.restore_version(found->id, wanted, now_seconds());
  if (!restored) return fail("mnemara-syncd: account %s has no such earlier version\n", in.name);
  std::printf("account %s: version %lld is now a copy of the earlier version\n",
              printable(in.name).c_str(), static_cast<long long>(*restored));
  return 0;
}

int list(account_store& store) {
  for (const std::string& name : store.account_names()) {
    const std::optional<account> found = store.find_account(name);
    // An account removed between the listing and the lookup is skipped.
    if (!found) continue;
    const std::vector<version_info> versions = store.versions(found->id);
    std::printf("%s  %zu version%s", printable(name).c_str(), versions.size(),
                versions.size() == 1 ? "" : "s");
    // The last version is the current one.
    if (!versions.empty())
      std::printf(", current %lld stored %s", static_cast<long long>(versions.back().number),
                  utc_text(versions.back().stored_at).c_str());
    std::printf("\n");
  }
  return 0;
}

using named_command = std::function<int(const command_input&)>;

const std::map<std::string, named_command>& named_commands() {
  // Built once on first use; list is absent because it takes no account name.
  static const std::map<std::string, named_command> commands = {{"add", add},
                                                                {"set-key", set_key},
                                                                {"remove", remove},
                                                                {"history", history},
                                                                {"restore", restore}};
  return commands;
}

}  // namespace

int run_account(const std::vector<std::string>& args) {
  const auto parsed = parse_arguments(args, {"--db", "--version"});
  // list takes exactly one word and a named command two; anything else, or arguments that do not
  // parse, prints the usage.
  const bool listing = parsed && parsed->words.size() == 1 && parsed->words[0] == "list";
  const bool named =
      parsed && parsed->words.size() == 2 && named_commands().contains(parsed->words[0]);
  if (!listing && !named) {
    std::fputs(usage, stderr);
    return 2;
  }
  ::umask(077);
  const std::string path = parsed->option("--db", default_database_path());
  try {
    prepare_store(path);
    const std::unique_ptr<account_store> store = open_store(path);
    if (listing) return list(*store);
    // The word is known to be in the map, so at() finds it.
    return named_commands().at(parsed->words[0])({*store, parsed->words[1], *parsed});
  } catch (const std::exception& e) {
    // store_error and other exceptions from preparing, opening or the command end the run with
    // exit code 1.
    std::fprintf(stderr, "mnemara-syncd: %s\n", e.what());
    return 1;
  }
}

}  // namespace mnemara::server
