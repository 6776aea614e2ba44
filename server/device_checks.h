// The tests a device makes after reading the server state, before any data
// moves: the server must know whether a summary and a transfer follow or
// the device has already ended its run (and will send its next command).
#pragma once

#include <cstdint>

#include "server/server_messages.h"

namespace mnemara::server {

// The sync header's view of the device.
struct device_header {
  std::uint8_t mode = 0;  // 0 autosync, 1 import, 2 export, 3 and 4 overwriting
  std::uint32_t time_of_start = 0;
  std::uint32_t last_modified = 0;
  std::uint32_t now = 0;
};

// Decision bytes 1 and 3 (and modes 1 and 3) download; any other direction
// uploads.
inline bool downloads(std::uint8_t direction) { return direction == 1 || direction == 3; }

// False when the device ends its run after the server state: no database to
// import, another database where the direction refuses one, or nothing to
// export.
bool device_goes_on(std::uint8_t direction, const device_header& device,
                    const server_state& server);

}  // namespace mnemara::server
