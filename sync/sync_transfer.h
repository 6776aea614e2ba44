// The two transfers of a sync run, once the direction is known and the
// id_tree and queue_index exist. The engine runs them; the fuzz target and
// the benchmarks drive them over a socket pair. Failures raise sync_error.
#pragma once

#include <cstdint>

#include "sync/messages_header.h"
#include "sync/sync_error.h"

namespace mnemara {

// A download's commands may decompress to at most this much: five times a
// database of a million typical items, and a bound on what a server can make
// the device hold in staged changes.
inline constexpr std::uint64_t max_download_stream = std::uint64_t{512} << 20;
inline constexpr failure_site download_too_large = static_cast<failure_site>(301);

// Reads the server's changes, weights and user cases, and only when all of
// them have arrived applies them to db, the weights and the cases. On a
// failure nothing is applied; the staged changes are left for
// discard_staged_changes.
void download_database(int socket, const server_state& server);

// Answers the server's requests from db, then sends the user cases, the tag
// and the weights.
void upload_database(int socket, std::uint8_t tag);

}  // namespace mnemara
