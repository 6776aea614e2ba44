// The diagnostic log error.log in the data directory.
#pragma once

#include <functional>
#include <string_view>

namespace mnemara {

// Appends a printf-style message to error.log unchanged (the formats carry
// their own line ends). Written only while the database is open; a failure to
// write is not reported, a failed close is logged once.
void error_log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Receives every message, open database or not: the command-line tool shows
// them on stderr. An empty function turns the mirror off.
void set_log_mirror(std::function<void(std::string_view)> mirror);

}  // namespace mnemara
