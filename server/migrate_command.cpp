/*
 * Copies every account, with all its stored versions, from one storage into another. run_migrate
 * opens both stores and refuses to start when any source account name already exists in the
 * target. It then copies the accounts one by one through copy_account, printing a line for each
 * and a total. Any failure surfaces as an exception and ends with exit status 1.
 */
#include "server/migrate_command.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <limits>

#include "server/arguments.h"
#include "server/server_log.h"
#include "server/store_location.h"

namespace mnemara::server {
namespace {

constexpr const char* usage = "usage: mnemara-syncd migrate --from DB --to DB\n";

// The target keeps every version it is given: its own limits apply from
// the next upload on.
constexpr store_options keep_everything{.kept_versions = std::numeric_limits<int>::max(),
                                        .max_stored_bytes = 0};

bool storage_exists(const std::string& db) {
  // A PostgreSQL string always counts as existing; a file path must pass stat, so a missing source
  // file is reported before prepare_store or open_store run on it.
  struct stat info {};
  return names_postgres(db) || ::stat(db.c_str(), &info) == 0;
}

// Accounts of the source that the target holds already: copying over them
// would mix two histories.
std::vector<std::string> clashing_accounts(account_store& source, account_store& target) {
  std::vector<std::string> clashes;
  for (const std::string& name : source.account_names())
    if (target.find_account(name)) clashes.push_back(name);
  return clashes;
}

// Oldest first, each version on top of the one copied before it, with its
// origin and the time it was stored; numbered anew from 1.
std::size_t copy_account(const std::string& name, account_store& source, account_store& target) {
  const std::optional<account> from = source.find_account(name);
  if (!from) return 0;  // removed while the migration ran
  if (!target.add_account(name, from->key))
    throw store_error("account " + printable(name) + " appeared in the target meanwhile");
  const std::int64_t to = target.find_account(name).value().id;
  // Loading is not capped here. Each version is loaded under its own scope, which gives its charge
  // back once that version is stored.
  memory_budget unlimited(std::numeric_limits<std::size_t>::max());
  // 0 for the first version; after that, the number the target gave the version just stored, so
  // each version is stored on top of the one before it.
  std::int64_t replaces = 0;
  std::size_t copied = 0;
  for (const version_info& v : source.versions(from->id)) {
    const memory_budget::scope one_version(unlimited);
    const std::optional<learning_database> content =
        source.load_version(from->id, v.number, unlimited);
    if (!content) continue;  // dropped while the migration ran
    // An empty result is taken to mean the target account changed, and the migration ends with an
    // error.
    const std::optional<std::int64_t> stored =
        target.store_version(to, *content, v.origin, replaces, v.stored_at);
    if (!stored)
      throw store_error("account " + printable(name) + " changed in the target meanwhile");
    replaces = *stored;
    ++copied;
  }
  return copied;
}

}  // namespace

int run_migrate(const std::vector<std::string>& args) {
  const auto parsed = parse_arguments(args, {"--from", "--to"});
  if (!parsed || !parsed->words.empty() || !parsed->options.contains("--from") ||
      !parsed->options.contains("--to")) {
    std::fputs(usage, stderr);
    return 2;
  }
  const std::string from = parsed->option("--from");
  const std::string to = parsed->option("--to");
  ::umask(077);
  try {
    if (!storage_exists(from)) throw store_error("there is no " + from);
    prepare_store(from);
    prepare_store(to);
    const std::unique_ptr<account_store> source = open_store(from);
    const std::unique_ptr<account_store> target = open_store(to, keep_everything);
    // Every clash is checked before anything is copied, so a refusal leaves the target untouched;
    // only the first clashing name is reported.
    const std::vector<std::string> clashes = clashing_accounts(*source, *target);
    if (!clashes.empty())
      throw store_error("account " + printable(clashes.front()) + " exists in " +
                        printable_location(to) + " already; nothing was copied");
    std::size_t accounts = 0;
    for (const std::string& name : source->account_names()) {
      // A failure midway throws, leaving the accounts copied so far, and the versions already
      // copied of this one, in the target.
      const std::size_t versions = copy_account(name, *source, *target);
      std::printf("copied account %s with %zu version%s\n", printable(name).c_str(), versions,
                  versions == 1 ? "" : "s");
      ++accounts;
    }
    std::printf("copied %zu account%s from %s to %s\n", accounts, accounts == 1 ? "" : "s",
                printable_location(from).c_str(), printable_location(to).c_str());
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mnemara-syncd: migrate: %s\n", e.what());
    return 1;
  }
}

}  // namespace mnemara::server
