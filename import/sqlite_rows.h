// A package collection's rows through SQLite's C interface: a query's rows
// handed one at a time to a function, and their columns as C++ values.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/bilingual_text.h"

namespace mnemara {

std::string column_text(sqlite3_stmt* row, int column);
// Valid until the row moves on.
std::string_view column_blob(sqlite3_stmt* row, int column);
inline int column_int(sqlite3_stmt* row, int column) { return sqlite3_column_int(row, column); }
inline std::int64_t column_int64(sqlite3_stmt* row, int column) {
  return sqlite3_column_int64(row, column);
}

// SQLite's last result in our words: its own messages are English only.
bilingual_text sqlite_fault(sqlite3* db);

// Runs the query and hands each row to `take`; false with `failure` set
// when SQLite reports an error on the way.
bool each_row(sqlite3* db, const char* query, const std::function<void(sqlite3_stmt*)>& take,
              bilingual_text& failure);

}  // namespace mnemara
