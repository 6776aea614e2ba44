// mnemara review: the review screen full-screen in the terminal, over the
// same review logic as the window.
#pragma once

#include <string>
#include <vector>

namespace mnemara::cli {

// 0 after a review ended with q; 128 + the signal when Ctrl+C, SIGTERM or a
// hang-up ended it (the database saved all the same); 1 for an unknown
// category or a database that cannot be saved; 2 for wrong usage, no
// terminal, or a directory that cannot be opened.
int run_review(const std::vector<std::string>& args);

}  // namespace mnemara::cli
