// mnemara dump: the database of an elements.bin as text or JSON.
#pragma once

#include <string>
#include <vector>

namespace mnemara::cli {

// Arguments after "dump". Returns the exit code: 0 shown, 1 not loaded,
// 2 wrong usage.
int run_dump(const std::vector<std::string>& args);

}  // namespace mnemara::cli
