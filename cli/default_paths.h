// Where the tool looks when no data directory is given.
#pragma once

#include <string>

namespace mnemara::cli {

// The data directory of the settings: when they name none, the user's
// documents folder followed by "/mnemaradb/".
std::string default_data_directory();

}  // namespace mnemara::cli
