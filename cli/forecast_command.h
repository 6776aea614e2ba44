// mnemara forecast: the reviews due on each of the coming days.
#pragma once

#include <string>
#include <vector>

namespace mnemara::cli {

// Arguments after "forecast". Returns the exit code: 0 shown, 1 the database
// files exist but can't be read or saved, 2 wrong usage or directory not
// accessible.
int run_forecast(const std::vector<std::string>& args);

}  // namespace mnemara::cli
