#include "tests/server/running_server.h"

#include "server/server_log.h"
#include "sync/transport.h"

namespace mnemara::server::testing {

running_server::running_server(const connection_limits& limits, const throttle_limits& throttling,
                               const pool_limits& pools)
    : path_(dir_.file("accounts.sqlite")), context_(throttling) {
  set_server_log_sink([this](std::string_view line) {
    const std::lock_guard lock(log_mutex_);
    log_.emplace_back(line);
  });
  prepare_sqlite_store(path_);
  open_sqlite_store(path_)->add_account("alice", "secret");
  context_.limits = limits;
  context_.open_store = [path = path_] { return open_sqlite_store(path); };
  context_.now = [] { return server_clock; };
  context_.challenge = [] { return fixed_challenge; };
  // The chunk streams give up as soon as the raw reads do.
  transport_timing timing;
  timing.idle_limit_ms = static_cast<int>(limits.idle.count());
  timing.wait_slice_ms = 20;
  timing.wait_limit_ms = 50;
  set_transport_timing(timing);
  listener_ = std::make_unique<listener>(listen_options{"127.0.0.1", 0, pools}, context_);
  thread_ = std::thread([this] { listener_->run(); });
}

running_server::~running_server() {
  stop();
  set_transport_timing({});
  set_server_log_sink({});
}

void running_server::stop() {
  if (!thread_.joinable()) return;
  listener_->stop();
  thread_.join();
}

connection_limits running_server::short_limits() {
  connection_limits limits;
  // Short enough that a test of a silent device is quick, long enough that
  // a busy machine never cuts off a device that is only slow.
  limits.login_grace = std::chrono::seconds(1);
  limits.idle = std::chrono::seconds(10);
  limits.account_wait = std::chrono::seconds(60);
  return limits;
}

std::int64_t running_server::account_id(const std::string& name) const {
  return store()->find_account(name)->id;
}

std::string running_server::log_text() const {
  const std::lock_guard lock(log_mutex_);
  std::string all;
  for (const std::string& line : log_) all += line;
  return all;
}

}  // namespace mnemara::server::testing
