#include "server/postgres_pool.h"

#include <map>
#include <mutex>
#include <vector>

#include "server/account_store.h"

namespace mnemara::server {
namespace {

// Idle connections kept per database; more are closed.
constexpr std::size_t kept_idle = 32;

struct pool {
  std::mutex mutex;
  std::map<std::string, std::vector<std::unique_ptr<postgres_connection>>> idle;
};

pool& the_pool() {
  static pool p;
  return p;
}

}  // namespace

std::unique_ptr<postgres_connection> take_connection(const std::string& conninfo) {
  {
    pool& p = the_pool();
    const std::lock_guard lock(p.mutex);
    auto& idle = p.idle[conninfo];
    while (!idle.empty()) {
      std::unique_ptr<postgres_connection> connection = std::move(idle.back());
      idle.pop_back();
      if (connection->still_open()) return connection;
    }
  }
  return std::make_unique<postgres_connection>(conninfo);
}

void give_back(const std::string& conninfo, std::unique_ptr<postgres_connection> connection) {
  if (!connection || !connection->idle()) return;
  try {
    // Whatever the store's user left held goes, as if the connection ended.
    connection->run("SELECT pg_advisory_unlock_all()");
  } catch (const store_error&) {
    return;
  }
  pool& p = the_pool();
  const std::lock_guard lock(p.mutex);
  auto& idle = p.idle[conninfo];
  if (idle.size() < kept_idle) idle.push_back(std::move(connection));
}

}  // namespace mnemara::server
