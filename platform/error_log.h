// error_log, the diagnostic messages of every layer. Which file they go to
// is up to the owner of that file: the learning database keeps error.log
// only while it is open, the sync server keeps none.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace mnemara {

// Appends a printf-style message unchanged (the formats carry their own line
// ends) to the current log file, if any. A failure to write is not reported,
// a failed close is logged once.
void error_log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Receives every message, log file or not: the command-line tool shows them
// on stderr. An empty function turns the mirror off.
void set_log_mirror(std::function<void(std::string_view)> mirror);

}  // namespace mnemara

namespace mnemara::platform {

// Asked at every message for the path of the log file, empty for none. A
// plain function pointer, so that it can be set during static initialisation.
using log_file_source = std::string (*)();
void set_log_file_source(log_file_source source);

}  // namespace mnemara::platform
