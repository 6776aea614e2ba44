// The exit code of a process whose work was one sync command.
#pragma once

namespace mnemara {

// 0 when the databases agree afterwards (synced, imported, exported or
// already in sync), 1 for every other result, also another database (< 0).
int sync_exit_code(int result);

}  // namespace mnemara
