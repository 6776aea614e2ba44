// Where the server keeps its accounts and each account's learning database
// with the versions it replaced. A small interface, so that a client-server
// database can take SQLite's place. One object per thread; implementations
// make every change atomic, so a reader never sees half a version.
//
// The storage is prepared once (created, schema checked or brought up to
// date) before anything serves from it; a store opened afterwards reads
// without writing or waiting for a writer, and takes write access only for
// its first change. Loading a version charges what it builds to the
// caller's memory budget, which ends the load once the cap is reached.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "server/database_summary.h"
#include "server/learning_database.h"
#include "server/login_throttle.h"
#include "server/memory_budget.h"

namespace mnemara::server {

// The storage failed (disk full, file damaged, locked too long). Nothing of
// the operation that failed is kept.
class store_error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct account {
  std::int64_t id = 0;
  std::string name;
  std::string key;  // stored as it is: the login needs it to check the digest
};

struct version_info {
  std::int64_t number = 0;  // 1, 2, ... within the account; the highest is current
  std::string origin;       // what made it: "autosync", "export", "restore of 3", ...
  std::int64_t stored_at = 0;
  std::uint32_t time_of_start = 0;
  std::uint32_t last_modified = 0;
  std::uint32_t elements = 0;
  std::uint32_t queue_entries = 0;
  std::int64_t stored_bytes = 0;  // what it takes in the store, roughly
};

class account_store {
 public:
  virtual ~account_store() = default;

  // False when an account of that name exists.
  virtual bool add_account(std::string_view name, std::string_view key) = 0;
  // False when there is no such account. Its versions go with it.
  virtual bool remove_account(std::string_view name) = 0;
  virtual bool set_key(std::string_view name, std::string_view key) = 0;
  virtual std::vector<std::string> account_names() = 0;
  virtual std::optional<account> find_account(std::string_view name) = 0;

  // Oldest first; the last is the current version.
  virtual std::vector<version_info> versions(std::int64_t account_id) = 0;
  // The fingerprints of one version, sorted; none when there is no such
  // version.
  virtual std::optional<version_summary> load_summary(std::int64_t account_id, std::int64_t number,
                                                      memory_budget& budget) = 0;
  virtual std::optional<learning_database> load_version(std::int64_t account_id,
                                                        std::int64_t number,
                                                        memory_budget& budget) = 0;

  // Makes db the account's current version and keeps the one it replaces,
  // all in one transaction. `replaces` is the current version the caller's
  // work is based on (0: none); when another version has become current
  // since, nothing is stored and the result is none.
  virtual std::optional<std::int64_t> store_version(std::int64_t account_id,
                                                    const learning_database& db,
                                                    std::string_view origin, std::int64_t replaces,
                                                    std::int64_t stored_at) = 0;
  // A copy of version `number` (none: the one before the current version)
  // becomes the current version; the version it replaces is kept. None when
  // there is no such version.
  virtual std::optional<std::int64_t> restore_version(std::int64_t account_id,
                                                      std::optional<std::int64_t> number,
                                                      std::int64_t stored_at) = 0;

  // Syncs of one account on other servers of the same storage run one
  // after the other: true once this store holds the account's lock, false
  // when it stayed taken for the whole wait. A storage that one server
  // alone uses needs none (its in-process locks do).
  virtual bool lock_account(std::int64_t /*account_id*/, std::chrono::milliseconds /*wait*/) {
    return true;
  }
  // Never raises: a lost connection has given the lock back already.
  virtual void unlock_account(std::int64_t /*account_id*/) noexcept {}

  // Logins counted by every server of the same storage, beside each
  // server's own throttle: a login takes its place (under the address and
  // the name) before the key is checked, in flight until login_succeeded()
  // gives it back or login_failed() (or the next login on this store, or
  // the store's end) makes it a failure. A login beyond the failures and
  // the logins in flight before it waits for their outcome. False: the
  // address or the name is at its limit, or stayed there for the whole
  // wait. A storage that one server alone uses counts nothing.
  virtual bool reserve_login(std::string_view /*address*/, std::string_view /*name*/,
                             const throttle_limits& /*limits*/) {
    return true;
  }
  virtual void login_succeeded() {}
  // The login in progress failed: its places count as failures now.
  virtual void login_failed() {}

  // Gives back what the store holds only while it works (a connection to a
  // database server), between a device's syncs. Never raises.
  virtual void release() noexcept {}
};

struct store_options {
  // Versions kept besides the current one; older ones are dropped.
  int kept_versions = 10;
  // What one account's versions may take in the store together; the oldest
  // go first, the current one never. 0: no limit.
  std::int64_t max_stored_bytes = std::int64_t{1024} << 20;
  // A stalled database must not gather threads and connections: a server
  // opens at most this many connections to a database server, and a store
  // waits this long for one, for a lock or for SQLite's write lock (a
  // statement that runs may take six times as long) before it fails.
  std::size_t database_connections = 32;
  std::chrono::milliseconds database_wait{10000};
};

// Creates (owner-only) or checks an SQLite database file in WAL mode and
// brings its schema up to date. Raises store_error.
void prepare_sqlite_store(const std::string& path);

// Opens a prepared database file; nothing is read before the first call.
// ":memory:" gives a private in-memory one, prepared at once. Raises
// store_error.
std::unique_ptr<account_store> open_sqlite_store(const std::string& path,
                                                 const store_options& options = {});

}  // namespace mnemara::server
