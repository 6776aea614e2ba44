/*
 * Wraps SQLite's C calls for the importer. each_row prepares, steps and finalizes one query, and
 * sqlite_fault turns the connection's last error into one of our texts.
 */
#include "import/sqlite_rows.h"

#include "import/import_texts.h"

namespace mnemara {

bilingual_text sqlite_fault(sqlite3* db) {
  // The low byte is the primary result code, so extended codes land on their primary case.
  switch (sqlite3_errcode(db) & 0xff) {
    case SQLITE_NOTADB:
      return import_text::collection_not_a_database;
    case SQLITE_CORRUPT:
      return import_text::collection_damaged;
    case SQLITE_ERROR:
      // A table or column the queries need is not there.
      return import_text::collection_other_layout;
    default:
      return import_text::collection_unreadable;
  }
}

std::string column_text(sqlite3_stmt* row, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, column));
  // A NULL column gives an empty string; taking the byte count keeps any embedded zero bytes.
  return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(row, column)))
              : std::string();
}

std::string_view column_blob(sqlite3_stmt* row, int column) {
  const auto* blob = static_cast<const char*>(sqlite3_column_blob(row, column));
  return blob ? std::string_view(blob, static_cast<std::size_t>(sqlite3_column_bytes(row, column)))
              : std::string_view();
}

bool each_row(sqlite3* db, const char* query, const std::function<void(sqlite3_stmt*)>& take,
              bilingual_text& failure) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, query, -1, &statement, nullptr) != SQLITE_OK) {
    failure = sqlite_fault(db);
    return false;
  }
  // take cannot stop the loop. The statement is finalized on success and failure alike, and
  // failure is left untouched on success.
  int step;
  while ((step = sqlite3_step(statement)) == SQLITE_ROW) take(statement);
  if (step != SQLITE_DONE) failure = sqlite_fault(db);
  sqlite3_finalize(statement);
  return step == SQLITE_DONE;
}

}  // namespace mnemara
