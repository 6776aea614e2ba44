// The tests a device makes after reading the server state, before any data
// moves: the server must know whether a summary and a transfer follow or
// the device has already ended its run (and will send its next command).
#pragma once

#include <cstdint>

#include "server/server_messages.h"
#include "sync/messages_header.h"

namespace mnemara::server {

// The sync header's view of the device (mode: a SyncMode).
using device_header = mnemara::sync_header;

// Decision bytes 1 and 3 (and modes 1 and 3) download; any other direction
// uploads.
using mnemara::downloads;

// False when the device ends its run after the server state: no database to
// import, another database where the direction refuses one, or nothing to
// export.
bool device_goes_on(std::uint8_t direction, const device_header& device,
                    const server_state& server);

}  // namespace mnemara::server
