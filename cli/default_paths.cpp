/*
 * Reads the settings anew on each call to get their data directory.
 */
#include "cli/default_paths.h"

#include "settings/settings.h"

namespace mnemara::cli {

std::string default_data_directory() { return load_settings().pathtodatadir; }

}  // namespace mnemara::cli
