// The raw messages that open a sync run: the command byte and the sync
// header (device to server), the autosync decision byte and the server
// state (server to device). Failures raise sync_error.
#pragma once

#include <array>
#include <cstdint>

namespace mnemara {

inline constexpr unsigned char sync_command_byte = 14;

// The sync header's mode; 1-4 are also the directions an autosync decision
// may name.
enum SyncMode : int {
  SYNC_AUTO = 0,
  SYNC_IMPORT = 1,
  SYNC_EXPORT = 2,
  SYNC_IMPORT_OVERWRITE = 3,
  SYNC_EXPORT_OVERWRITE = 4,
};

// A mode or decision that moves the server's database to the device.
inline bool downloads(int direction) {
  return direction == SYNC_IMPORT || direction == SYNC_IMPORT_OVERWRITE;
}

// Sync header, 14 bytes:
//   0  1  format, always 1
//   1  1  mode (SyncMode 0-4)
//   2  4  time_of_start of the device database
//   6  4  last_modified (0: never changed)
//  10  4  the device's time_now
inline constexpr std::size_t sync_header_size = 14;
struct sync_header {
  std::uint8_t mode = 0;
  std::uint32_t time_of_start = 0;
  std::uint32_t last_modified = 0;
  std::uint32_t now = 0;
};
std::array<unsigned char, sync_header_size> encode_sync_header(const sync_header& h);
void send_sync_header(int socket, const sync_header& h);

// Decision byte of an autosync: 1 or 3 download, these three end the run,
// anything else uploads.
inline constexpr unsigned char decision_no_direction = 101;
inline constexpr unsigned char decision_in_sync = 102;
inline constexpr unsigned char decision_clock_wrong = 103;
unsigned char read_decision_byte(int socket);

// Server state, 12 bytes: server time_of_start (4), server last-modified
// (4; 0 = the server holds no database), clock offset (4) that the device
// subtracts from the last-modified time after a download.
inline constexpr std::size_t server_state_size = 12;
struct server_state {
  std::uint32_t time_of_start = 0;
  std::uint32_t last_modified = 0;
  std::uint32_t clock_offset = 0;
};
server_state read_server_state(int socket);

}  // namespace mnemara
