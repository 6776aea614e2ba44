// The diagnostic log error.log in the data directory: error_log and the
// mirror live in platform/ so that the sync wire code can log too; the file
// is written only while the database is open.
#pragma once

#include <string>

#include "platform/error_log.h"

namespace mnemara {

// data_path("error.log") while the database is open, else empty. Set as the
// log file source when the database's state is initialised.
std::string error_log_file();

}  // namespace mnemara
