/*
 * Runs the serve command. It parses the options into listener, store and connection settings,
 * prepares the store and the log key, and builds the server_context that all connections share. It
 * then runs the listener until a signal stops it. The global running pointer is the only link from
 * the signal handler to the listener. It is set just before the handlers are installed and cleared
 * once run() returns.
 */
#include "server/serve_command.h"

#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <stdexcept>

#include "server/arguments.h"
#include "server/database_path.h"
#include "server/listener.h"
#include "server/log_key.h"
#include "server/server_log.h"
#include "server/store_location.h"
#include "sync/transport.h"

namespace mnemara::server {
namespace {

constexpr const char* usage =
    "usage: mnemara-syncd serve [--db FILE] [--listen ADDR] [--port N] [--keep N]\n"
    "                           [--max-connections N] [--max-per-address N]\n"
    "                           [--max-unauthenticated N] [--login-grace SECONDS]\n"
    "                           [--max-sync-memory MIB] [--max-stored-mib N]\n"
    "                           [--max-db-connections N] [--db-timeout SECONDS]\n"
    "                           [--log-key FILE]\n";

// Null outside serving.run(), so a signal that comes before or after serving does nothing.
listener* running = nullptr;

extern "C" void stop_on_signal(int) {
  if (running) running->stop();
}

// With SIGPIPE ignored, a write to a connection the device has closed fails with an error instead
// of ending the process.
void install_signal_handlers() {
  // Value-initialised, so no flags are set and no other signals are blocked while the handler
  // runs.
  struct sigaction stop {};
  stop.sa_handler = stop_on_signal;
  ::sigaction(SIGTERM, &stop, nullptr);
  ::sigaction(SIGINT, &stop, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
}

struct serve_options {
  std::string db_path;
  std::string log_key_path;
  listen_options listening;
  store_options storing;
  connection_limits limits;
};

std::optional<serve_options> parse_serve_options(const std::vector<std::string>& args) {
  const auto parsed = parse_arguments(
      args, {"--db", "--listen", "--port", "--keep", "--max-connections", "--max-per-address",
             "--max-unauthenticated", "--login-grace", "--max-sync-memory", "--max-stored-mib",
             "--max-db-connections", "--db-timeout", "--log-key"});
  // A failed parse, or any words left over besides the named options, gives the usage.
  if (!parsed || !parsed->words.empty()) return std::nullopt;
  serve_options options;
  options.db_path = parsed->option("--db", default_database_path());
  // The default log key path is derived from the chosen database path, so --db is read first.
  options.log_key_path = parsed->option("--log-key", default_log_key_path(options.db_path));
  options.listening.address = parsed->option("--listen", options.listening.address);
  // Takes the option's text, or the given default, and parses it within low..high; an empty result
  // means the value is missing or out of range.
  const auto number = [&](const char* name, const char* otherwise, long long low, long long high) {
    return parse_number(parsed->option(name, otherwise), low, high);
  };
  const auto port = number("--port", std::to_string(SYNC_PORT).c_str(), 0, 65535);
  const auto keep = number("--keep", "10", 1, 1000);
  const auto connections = number("--max-connections", "128", 1, 10000);
  const auto per_address = number("--max-per-address", "32", 1, 10000);
  const auto unauthenticated = number("--max-unauthenticated", "32", 1, 10000);
  const auto grace = number("--login-grace", "5", 1, 300);
  const auto sync_memory = number("--max-sync-memory", "128", 1, 1 << 20);
  const auto stored = number("--max-stored-mib", "1024", 0, 1LL << 30);
  const auto db_connections = number("--max-db-connections", "32", 1, 10000);
  const auto db_timeout = number("--db-timeout", "10", 1, 3600);
  // Every number is checked before any is used, so a single bad value gives the usage and exit
  // code 2 with nothing started.
  if (!port || !keep || !connections || !per_address || !unauthenticated || !grace ||
      !sync_memory || !stored || !db_connections || !db_timeout)
    return std::nullopt;
  options.listening.port = static_cast<std::uint16_t>(*port);
  options.storing.kept_versions = static_cast<int>(*keep);
  // Mebibytes become bytes by a shift of 20: 1024 becomes 1073741824. The cap of 1 << 30 keeps the
  // result within 50 bits.
  options.storing.max_stored_bytes = *stored << 20;
  options.storing.database_connections = static_cast<std::size_t>(*db_connections);
  options.storing.database_wait = std::chrono::seconds(*db_timeout);
  options.listening.pools.logged_in = static_cast<std::size_t>(*connections);
  options.listening.pools.per_address = static_cast<std::size_t>(*per_address);
  options.listening.pools.logging_in = static_cast<std::size_t>(*unauthenticated);
  options.limits.login_grace = std::chrono::seconds(*grace);
  // The default of 128 becomes 134217728 bytes.
  options.limits.memory_cap = static_cast<std::size_t>(*sync_memory) << 20;
  return options;
}

}  // namespace

int run_serve(const std::vector<std::string>& args) {
  const std::optional<serve_options> options = parse_serve_options(args);
  if (!options) {
    std::fputs(usage, stderr);
    return 2;
  }
  // Whatever the server creates (the database, its -wal and -shm files) is
  // for its own user only.
  ::umask(077);
  try {
    // Once, before any connection: connections only read until they store.
    prepare_store(options->db_path);
    set_log_key(load_or_create_log_key(options->log_key_path));
    // Logins wait for those in flight as long as for the database, which
    // counts them when several servers share it.
    throttle_limits throttling;
    throttling.in_flight_wait = options->storing.database_wait;
    server_context context(throttling);
    context.limits = options->limits;
    // The lambda holds its own copy of the options, so the path and settings it opens with do not
    // depend on run_serve's locals.
    context.open_store = [options] { return open_store(options->db_path, options->storing); };
    transport_timing timing;
    // Set before the listener exists, so every connection's chunk streams share limits.idle, which
    // is 60000 ms unless changed.
    timing.idle_limit_ms = static_cast<int>(context.limits.idle.count());
    set_transport_timing(timing);
    listener serving(options->listening, context);
    std::printf("listening on %s\n", serving.bound_address().c_str());
    // Flushed so the line is out before run() blocks.
    std::fflush(stdout);
    server_log("mnemara-syncd: serving %s on %s", printable_location(options->db_path).c_str(),
               serving.bound_address().c_str());
    // Assigned before install_signal_handlers(), so the first handled signal already finds the
    // listener.
    running = &serving;
    install_signal_handlers();
    serving.run();
    running = nullptr;
    server_log("mnemara-syncd: stopped");
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mnemara-syncd: %s\n", e.what());
    return 1;
  }
}

}  // namespace mnemara::server
