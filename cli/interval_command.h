// mnemara interval: what the engine predicts for one question.
#pragma once

#include <string>
#include <vector>

namespace mnemara::cli {

// Arguments after "interval". Returns the exit code: 0 shown, 2 wrong usage.
int run_interval(const std::vector<std::string>& args);

}  // namespace mnemara::cli
