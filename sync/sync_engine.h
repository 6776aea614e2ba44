// One sync command of the user: connect (or re-use the open, logged-in
// connection), log in, describe the device's database by fingerprints, learn
// the direction, then take over the server's database (download, staged and
// applied only once everything has arrived) or hand the device's database to
// the server (upload). A network failure restarts the whole run once.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "sync/login.h"
#include "sync/messages_header.h"  // SyncMode
#include "sync/server_address.h"

namespace mnemara {

// A negative result means the server holds another database: it is minus
// that database's time_of_start.
enum SyncResult : int {
  SYNC_OK = 0,
  SYNC_ERR_DNS = 1,
  SYNC_ERR_CONNECT = 2,
  SYNC_ERR_AUTH = 3,
  SYNC_NO_DIRECTION = 4,
  SYNC_ERR_BROKEN = 5,
  SYNC_NO_SERVER_DB = 7,
  SYNC_NO_LOCAL_DB = 8,
  SYNC_ALREADY_SYNCED = 9,
  SYNC_CLOCK_MISSET = 10,
  SYNC_DOWNLOADED = 11,
  SYNC_UPLOADED = 12,
};

// The tag byte the program sends at the end of every upload.
inline constexpr std::uint8_t sync_upload_tag = 2;

// What a device's front end gives a run: who logs in where, and what to call
// while the run waits (see waiting_callback_scope: it must not touch the
// database); none = {}.
struct sync_request {
  login_account account;
  server_address server;
  std::function<void()> wait;
};

// Works on db, the training cases and the weights; writes no file. The
// result: a SyncResult or a negative start time. `seen`, when given, gets
// the server state the run read (none after an autosync that ended with its
// decision byte).
int netsync_run(const sync_request& request, int mode, std::uint8_t tag,
                std::optional<server_state>* seen = nullptr);

// Asks the server for its state and changes nothing on either side: an
// overwriting export of a database that was never changed, which both ends
// refuse right after the server state. SYNC_NO_LOCAL_DB means `seen` holds
// it; anything else is a failure of the run (SYNC_ERR_*).
int netsync_server_state(const sync_request& request, server_state& seen);

}  // namespace mnemara
