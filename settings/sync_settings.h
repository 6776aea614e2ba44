// What a sync run takes from the settings when the command line gives
// nothing else.
#pragma once

#include <optional>
#include <string>

#include "settings/settings.h"

namespace mnemara {

struct sync_settings {
  std::string data_dir;      // the learning database's folder
  std::string server;        // "host" or "host:port"; empty = localhost:112
  std::string account_name;  // both by login_account_of (sync/login.h)
  std::string account_key;
};

// Nothing when the data directory does not fit in a path.
std::optional<sync_settings> load_sync_settings(const std::string& file = settings_file_path());

}  // namespace mnemara
