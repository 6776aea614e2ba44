// The two transfers of a sync run, once the direction is known and the
// id_tree and queue_index exist. The engine runs them; the fuzz target and
// the benchmarks drive them over a socket pair. Failures raise sync_error.
#pragma once

#include <cstdint>

#include "sync/messages_header.h"

namespace mnemara {

// Reads the server's changes, weights and user cases, and only when all of
// them have arrived applies them to db, the weights and the cases. On a
// failure nothing is applied; the staged changes are left for
// discard_staged_changes.
void download_database(int socket, const server_state& server);

// Answers the server's requests from db, then sends the user cases, the tag
// and the weights.
void upload_database(int socket, std::uint8_t tag);

}  // namespace mnemara
