// One sync of a logged-in device, from its sync header to the last byte:
// the account's lock, the summary, the decision and server state, then the
// download or the upload. A broken upload stores nothing.
#pragma once

#include <string>

#include "server/account_store.h"
#include "server/device_checks.h"
#include "server/server_context.h"

namespace mnemara::server {

struct sync_party {
  int socket = -1;
  std::string peer;  // for the log
  const account& who;
  account_store& store;
  server_context& context;
};

// Raises protocol_error, sync_error or store_error when the connection must
// end.
void run_sync(const sync_party& party, const device_header& header);

}  // namespace mnemara::server
