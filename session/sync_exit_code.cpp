/*
 * Maps a sync result to a process exit code: 0 for the four results that leave both sides alike, 1
 * otherwise.
 */
#include "session/sync_exit_code.h"

#include "sync/sync_engine.h"

namespace mnemara {

int sync_exit_code(int result) {
  const bool done = result == SYNC_OK || result == SYNC_ALREADY_SYNCED ||
                    result == SYNC_DOWNLOADED || result == SYNC_UPLOADED;
  return done ? 0 : 1;
}

}  // namespace mnemara
