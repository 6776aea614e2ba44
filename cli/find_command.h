// mnemara find: the items a query matches (session/item_query.h), as lines
// or as JSON.
#pragma once

#include <string>
#include <vector>

namespace mnemara::cli {

// Arguments after "find". Returns the exit code: 0 something matched, 1
// nothing did (or the database files exist but can't be read or saved), 2
// wrong usage, a query that cannot be read, or a directory not accessible.
int run_find(const std::vector<std::string>& args);

}  // namespace mnemara::cli
