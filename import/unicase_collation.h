// The collation "unicase" that the current collection schema puts on every
// name column: SQLite will not prepare a statement that compares such a
// column, nor check the file, until a collation of that name exists.
// Ours folds the cases of Latin, Greek and Cyrillic letters; enough for a
// reader, as long as it orders consistently.
#pragma once

#include <string_view>

struct sqlite3;

namespace mnemara {

// <0, 0 or >0 as `a` sorts before, with or after `b`, case aside.
int unicase_compare(std::string_view a, std::string_view b);

// Registers it on the connection; false when SQLite refused.
bool register_unicase(sqlite3* db);

}  // namespace mnemara
