// Which way an autosync goes. The protocol does not say which machine is
// calling, so the rule works out from the account's stored versions which
// one the device's database derives from, and moves data only when no
// change can be lost by it:
//   - the device's clock is more than 30 minutes off the server's: 103;
//   - the account holds no database: upload;
//   - the device holds exactly the current version: 102;
//   - the device's database was never changed or holds no item: download;
//   - it has another start time than the current version: 101;
//   - it holds exactly an older version (unchanged since): download;
//   - it changed, and derives from the current version only: upload;
//   - anything else (both sides changed, or no telling which): 101.
// A device derives from a version when each of its elements either equals
// that version's or holds a value no version ever held (a change of its
// own: of that version's element when it keeps its question or answer, else
// another item that happens to share the id), every element it has that any
// version ever had is in that version, and its queue entries and category
// table do likewise. It must also hold what that version added to the one
// before it: an element or queue entry it lacks is one it never had, so it
// did not derive from that version. Its last change must also not predate
// the current version. When an older version fits too, it is ruled out only
// if the two differ in nothing but elements the device has reviewed more
// often than the current version says.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "server/database_summary.h"
#include "sync/messages_header.h"

namespace mnemara::server {

// The rule's answers besides the three decision bytes that end the run
// (decision_no_direction, decision_in_sync, decision_clock_wrong).
inline constexpr std::uint8_t decide_download = SYNC_IMPORT_OVERWRITE;
// A download the device first checks against its own database's start: for
// another database it changes nothing and tells its user so.
inline constexpr std::uint8_t decide_download_if_same_database = SYNC_IMPORT;
inline constexpr std::uint8_t decide_upload = SYNC_EXPORT;

inline constexpr std::int64_t clock_tolerance = 30 * 60;
// How far a device's last change may seem to lie before the version it
// derives from: both clocks' whole seconds, network delay and a little
// drift since the last sync. Wider lets a change made before another
// machine's upload pass for one made after it.
inline constexpr std::int64_t change_time_slack = 10;
// Versions the rule looks at, newest first.
inline constexpr std::size_t versions_compared = 64;

struct device_clock {
  std::uint32_t time_of_start = 0;
  std::uint32_t last_modified = 0;  // device clock; 0 = never changed
  std::uint32_t now = 0;            // device clock
};

enum class direction_reason {
  clock_wrong,
  no_server_database,
  in_sync,
  fresh_device,
  empty_device,
  other_database,
  unchanged_since_older,
  changed_since_current,
  changed_since_older,
  changes_predate_current,
  ambiguous_base,
};

struct direction {
  std::uint8_t decision = 0;
  direction_reason reason = direction_reason::in_sync;
};

// The answers that need no older version: the clock, an account without a
// database (current: none), the device holding the current version, a
// fresh or empty device, another database. None: the older versions decide.
std::optional<direction> choose_by_current(const device_clock& clock,
                                           const database_summary& device,
                                           const version_summary* current, std::int64_t server_now);

// device: sorted. versions: oldest first.
direction choose_direction(const device_clock& clock, const database_summary& device,
                           const std::vector<version_summary>& versions, std::int64_t server_now);

// What choose_direction builds for these versions and this device besides
// them.
std::size_t history_bytes(const std::vector<version_summary>& versions,
                          const database_summary& device);

const char* describe(direction_reason reason);

}  // namespace mnemara::server
