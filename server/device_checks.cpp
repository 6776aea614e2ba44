/*
 * Mirrors the device's own checks after it reads the server state, to tell whether a summary and a
 * transfer follow or the device's run has ended.
 */
#include "server/device_checks.h"

namespace mnemara::server {

bool device_goes_on(std::uint8_t direction, const device_header& device,
                    const server_state& server) {
  // The two databases differ when their time_of_start values are not equal; last_modified 0 marks
  // a side that holds no database.
  const bool other_start = server.time_of_start != device.time_of_start;
  if (downloads(direction) && server.last_modified == 0) return false;
  if (direction == SYNC_IMPORT && other_start && device.last_modified != 0) return false;
  if (direction == SYNC_EXPORT && other_start && server.last_modified != 0) return false;
  if ((direction == SYNC_EXPORT || direction == SYNC_EXPORT_OVERWRITE) && device.last_modified == 0)
    return false;
  return true;
}

}  // namespace mnemara::server
