/*
 * Keeps a process-wide pool of PostgreSQL connections per connection string and bounds how many
 * exist. lend counts a slot under the mutex, then take_connection checks a reused connection or
 * opens a new one outside the lock. give_back either keeps the connection idle or closes it, and
 * always returns its slot. Every successful take_connection must be paired with one give_back, or
 * the slot stays counted and waiters starve.
 */
#include "server/postgres_pool.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace mnemara::server {
namespace {

struct database {
  std::vector<std::unique_ptr<postgres_connection>> idle;
  // Connections handed out plus rights to open one, both counted before any connection exists.
  std::size_t lent = 0;
};

struct pool {
  std::mutex mutex;
  std::condition_variable returned;
  std::map<std::string, database> databases;
};

pool& the_pool() {
  // Created on first use and shared by every thread and every database.
  static pool p;
  return p;
}

// Lends an idle connection, or the right to open one; none when the wait
// ran out.
std::optional<std::unique_ptr<postgres_connection>> lend(const std::string& conninfo,
                                                         const store_options& options) {
  pool& p = the_pool();
  std::unique_lock lock(p.mutex);
  database& d = p.databases[conninfo];
  // Idle connections count against the limit as well. With a limit of 4, 3 lent and none idle, a
  // caller may open one; with 4 lent, it waits.
  const auto free = [&] {
    return !d.idle.empty() || d.lent + d.idle.size() < options.database_connections;
  };
  if (!p.returned.wait_for(lock, options.database_wait, free)) return std::nullopt;
  ++d.lent;
  // An empty pointer grants the right to open a connection, and its slot is already counted.
  if (d.idle.empty()) return std::unique_ptr<postgres_connection>();
  std::unique_ptr<postgres_connection> connection = std::move(d.idle.back());
  d.idle.pop_back();
  return connection;
}

// Returns the slot of a connection that could not be opened, so one failure does not shrink the
// pool.
void forget_lent(const std::string& conninfo) {
  pool& p = the_pool();
  const std::lock_guard lock(p.mutex);
  --p.databases[conninfo].lent;
  p.returned.notify_one();
}

}  // namespace

std::unique_ptr<postgres_connection> take_connection(const std::string& conninfo,
                                                     const store_options& options) {
  std::optional<std::unique_ptr<postgres_connection>> lent = lend(conninfo, options);
  if (!lent) throw store_error("the database did not answer in time (all connections busy)");
  // A database that restarted, or an administrator, may have closed an idle
  // connection.
  if (*lent && (*lent)->still_open()) return std::move(*lent);
  try {
    // Connecting happens outside the mutex, so a slow database does not block give_back or other
    // borrowers.
    return std::make_unique<postgres_connection>(conninfo, options.database_wait);
  } catch (...) {
    forget_lent(conninfo);
    throw;
  }
}

void give_back(const std::string& conninfo, std::unique_ptr<postgres_connection> connection) {
  if (!connection) return;
  // A connection still inside a transaction or broken is closed rather than kept.
  bool keep = connection->idle();
  try {
    // Whatever the store's user left held goes, as if the connection ended.
    if (keep) connection->run("SELECT pg_advisory_unlock_all()");
  } catch (const store_error&) {
    keep = false;
  }
  // The close happens before the mutex is taken; the slot is returned either way and one waiter is
  // woken.
  if (!keep) connection.reset();
  pool& p = the_pool();
  const std::lock_guard lock(p.mutex);
  database& d = p.databases[conninfo];
  --d.lent;
  if (connection) d.idle.push_back(std::move(connection));
  p.returned.notify_one();
}

}  // namespace mnemara::server
