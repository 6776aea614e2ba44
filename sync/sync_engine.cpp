#include "sync/sync_engine.h"

#include <climits>
#include <optional>

#include "calendar/calendar.h"
#include "core/database.h"
#include "core/error_log.h"
#include "sync/chunk_writer.h"
#include "sync/id_lookup.h"
#include "sync/login.h"
#include "sync/messages_header.h"
#include "sync/messages_summary.h"
#include "sync/queue_index.h"
#include "sync/server_address.h"
#include "sync/staging.h"
#include "sync/sync_transfer.h"
#include "sync/transport.h"

namespace mnemara {

namespace {

inline constexpr failure_site server_start_unusable = static_cast<failure_site>(300);

enum class login_state { none, verdict_outstanding, verdict_read };

// Everything one netsync_run keeps across its restarts.
struct sync_run {
  const sync_request& request;
  int mode = SYNC_AUTO;
  std::uint8_t tag = sync_upload_tag;
  login_state login = login_state::none;
  bool reconnected = false;
  bool retried = false;
  bool summary_sent = false;
  bool probe = false;                        // only the server state is wanted
  std::uint32_t categories_fingerprint = 0;  // 0 = not computed
  std::optional<server_state>* seen = nullptr;
};

using result = std::optional<int>;

void free_run_structures() {
  free_id_tree();
  free_queue_index();
}

// A verdict other than "OK 200" ends the run: the account was refused (-1)
// or the exchange broke.
int verdict_failure(int verdict) { return verdict == -1 ? SYNC_ERR_AUTH : SYNC_ERR_BROKEN; }

// Steps that get a connection: none when the run can go on.
result connect_to_server(sync_run& run) {
  if (sync_conn.socket != no_socket && net_peer_closed(sync_conn.socket)) net_close();
  if (sync_conn.socket != no_socket) return {};
  const server_address& server = run.request.server;
  const std::optional<host_entry> host = lookup_host(server.host);
  if (!host) return SYNC_ERR_DNS;
  const int socket = net_connect(*host, server.port, 0);
  if (socket < 0) return SYNC_ERR_CONNECT;
  // Worth doing while the handshake is in flight.
  run.categories_fingerprint = categories_crc();
  if (cnt(socket) != 0) return SYNC_ERR_CONNECT;  // cnt closed it
  sync_conn.socket = socket;
  sync_conn.logged_in = false;
  return {};
}

result log_in(sync_run& run) {
  run.login = login_state::none;
  if (sync_conn.logged_in) return {};
  const int sent = sync_login(sync_conn.socket, run.request.account);
  if (sent != 0) {
    net_close();
    return sent == -1 ? SYNC_ERR_AUTH : SYNC_ERR_BROKEN;
  }
  run.login = login_state::verdict_outstanding;
  return {};
}

result read_late_verdict(sync_run& run) {
  if (run.login != login_state::verdict_outstanding) return {};
  const int verdict = sync_read_reply(sync_conn.socket);
  run.login = login_state::verdict_read;
  if (verdict != 0) {
    net_close();
    free_run_structures();
    return verdict_failure(verdict);
  }
  sync_conn.logged_in = true;
  return {};
}

void send_summary(sync_run& run, summary_kind kind) {
  queue_index_begin(queue_count());
  ccw writer;
  ccw_init(writer, sync_conn.socket, Z_HUFFMAN_ONLY);
  write_summary(writer, kind, run.categories_fingerprint,
                [](queue_entry& entry, std::uint32_t q_crc, std::uint32_t a_crc) {
                  queue_index_add({q_crc, a_crc, entry.ctgr}, &entry);
                });
  ccw_deinit(writer);
  run.summary_sent = true;
}

// The negative result of "the server holds another database". A start of 0
// would read as success, so such a server state is broken.
int another_database(std::uint32_t server_start) {
  if (server_start == 0) raise_sync_error(server_start_unusable);
  return -static_cast<int>(server_start > INT_MAX ? INT_MAX : server_start);
}

// The tests before any transfer; none when the transfer may go ahead.
result refusal(int direction, const server_state& server) {
  const bool same_database = server.time_of_start == db.time_of_start;
  if (downloads(direction) && server.last_modified == 0) return SYNC_NO_SERVER_DB;
  if (direction == SYNC_IMPORT && !same_database && db.last_modified != 0)
    return another_database(server.time_of_start);
  if (direction == SYNC_EXPORT) {
    if (!same_database && server.last_modified != 0) return another_database(server.time_of_start);
    if (db.last_modified == 0) return SYNC_NO_LOCAL_DB;
  }
  if (direction == SYNC_EXPORT_OVERWRITE && db.last_modified == 0) return SYNC_NO_LOCAL_DB;
  return {};
}

int decision_result(unsigned char decision) {
  switch (decision) {
    case decision_no_direction:
      return SYNC_NO_DIRECTION;
    case decision_in_sync:
      return SYNC_ALREADY_SYNCED;
    case decision_clock_wrong:
      return SYNC_CLOCK_MISSET;
  }
  return SYNC_OK;
}

// Steps from the sync header to the end of the transfer, on a connection
// that is logged in or has its verdict outstanding. Raises sync_error.
int exchange(sync_run& run) {
  run.summary_sent = false;
  const std::uint32_t last_modified = run.probe ? 0 : db.last_modified;
  send_sync_header(sync_conn.socket, {static_cast<std::uint8_t>(run.mode), db.time_of_start,
                                      last_modified, static_cast<std::uint32_t>(time_now())});
  build_id_tree();
  if (run.categories_fingerprint == 0) run.categories_fingerprint = categories_crc();
  if (result failed = read_late_verdict(run)) return *failed;

  int direction = run.mode;
  if (run.mode == SYNC_AUTO) {
    send_summary(run, summary_kind::autosync);
    const unsigned char decision = read_decision_byte(sync_conn.socket);
    if (const int ended = decision_result(decision); ended != SYNC_OK) {
      free_run_structures();
      return ended;
    }
    direction = decision;
  }

  const server_state server = read_server_state(sync_conn.socket);
  if (run.seen) *run.seen = server;
  if (run.probe) {
    free_run_structures();
    return SYNC_NO_LOCAL_DB;  // what the server expects of a database never changed
  }
  if (result refused = refusal(direction, server)) {
    free_run_structures();
    return *refused;
  }
  const bool download = downloads(direction);
  if (download) db.time_of_start = server.time_of_start;
  if (!run.summary_sent) send_summary(run, summary_kind::plain);

  if (download)
    download_database(sync_conn.socket, server);
  else
    upload_database(sync_conn.socket, run.tag);
  free_run_structures();  // carries out the deletions the download marked
  if (run.mode != SYNC_AUTO) return SYNC_OK;
  return download ? SYNC_DOWNLOADED : SYNC_UPLOADED;
}

// After a failure inside the exchange: the verdict first, so a refused
// account is reported as such, then a clean slate. None when the run may
// start once more.
result recover(sync_run& run) {
  if (run.login == login_state::verdict_outstanding) {
    const int verdict = sync_read_reply(sync_conn.socket);
    if (verdict != 0) {
      net_close();
      free_run_structures();
      return verdict_failure(verdict);
    }
  }
  net_close();
  free_run_structures();
  discard_staged_changes();
  if (run.retried) return SYNC_ERR_BROKEN;
  run.retried = true;
  return {};
}

bool send_command_byte() {
  const unsigned char command = sync_command_byte;
  return send_netdata(sync_conn.socket, &command, 1) == 1;
}

// The run from the connection on, with its one reconnect and one retry.
int run_with_retry(sync_run run) {
  for (;;) {
    run.categories_fingerprint = 0;
    // After a failure in the exchange the run already counts as started:
    // a retry that finds no server ends as a broken connection.
    if (result ended = connect_to_server(run)) return run.retried ? SYNC_ERR_BROKEN : *ended;
    if (result ended = log_in(run)) return *ended;
    if (!send_command_byte()) {
      // Often an idle connection the server closed unnoticed: one reconnect.
      net_close();
      if (run.reconnected) return SYNC_ERR_BROKEN;
      run.reconnected = true;
      continue;
    }
    try {
      return exchange(run);
    } catch (const sync_error& failure) {
      error_log("network exception nr=%d\n", failure.site());
      if (result ended = recover(run)) return *ended;
    }
  }
}

}  // namespace

int netsync_run(const sync_request& request, int mode, std::uint8_t tag,
                std::optional<server_state>* seen) {
  if (seen) seen->reset();
  const waiting_callback_scope waiting(request.wait);
  return run_with_retry(sync_run{.request = request, .mode = mode, .tag = tag, .seen = seen});
}

int netsync_server_state(const sync_request& request, server_state& seen) {
  std::optional<server_state> state;
  const waiting_callback_scope waiting(request.wait);
  const int result = run_with_retry(
      sync_run{.request = request, .mode = SYNC_EXPORT_OVERWRITE, .probe = true, .seen = &state});
  if (state) seen = *state;
  return result;
}

}  // namespace mnemara
