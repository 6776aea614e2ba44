/*
 * Ties the log file's location to whether the database is open.
 */
#include "core/error_log.h"

#include "core/data_dir.h"
#include "core/database.h"

namespace mnemara {

std::string error_log_file() { return db.is_open ? data_path("error.log") : std::string(); }

}  // namespace mnemara
