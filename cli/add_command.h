// mnemara add: new items into learning with a first grade, or into the
// queue, from the command line or a tab-separated file.
#pragma once

#include <string>
#include <vector>

namespace mnemara::cli {

// 0 when every item was added and saved, 1 for a refused input (nothing is
// added then), 2 for wrong usage or a directory that cannot be opened.
int run_add(const std::vector<std::string>& args);

}  // namespace mnemara::cli
