#include "import/sqlite_rows.h"

namespace mnemara {

std::string column_text(sqlite3_stmt* row, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, column));
  return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(row, column)))
              : std::string();
}

std::string_view column_blob(sqlite3_stmt* row, int column) {
  const auto* blob = static_cast<const char*>(sqlite3_column_blob(row, column));
  return blob ? std::string_view(blob, static_cast<std::size_t>(sqlite3_column_bytes(row, column)))
              : std::string_view();
}

bool each_row(sqlite3* db, const char* query, const std::function<void(sqlite3_stmt*)>& take,
              std::string& failure) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, query, -1, &statement, nullptr) != SQLITE_OK) {
    failure = sqlite3_errmsg(db);
    return false;
  }
  int step;
  while ((step = sqlite3_step(statement)) == SQLITE_ROW) take(statement);
  if (step != SQLITE_DONE) failure = sqlite3_errmsg(db);
  sqlite3_finalize(statement);
  return step == SQLITE_DONE;
}

}  // namespace mnemara
