// What the user is told about a sync command, in English and Polish, for
// every front end that runs one (the command-line tool, the program's
// window). Plain data: the caller picks the language.
#pragma once

#include <optional>

#include "platform/bilingual_text.h"
#include "sync/sync_engine.h"

namespace mnemara {

// Maps the final result of a sync command to the message the user sees, and supplies the texts for
// the question asked when the server holds another database. sync_result_message first handles
// three special cases: a negative autosync result, an OK import and an OK export. It then finds
// the table row for the result and takes the column for the command. A cell written {} yields no
// message. When an import or export meets another database, the front end shows
// another_database_caption and another_database_question. If the user agrees, it reruns with
// overwrite_mode; if not, it shows sync_cancelled_message. All of it is constexpr data, so lookups
// can run at compile time.
enum class sync_command { autosync, import_database, export_database };

// The mode of the run after the user agreed to replace the other database.
constexpr int overwrite_mode(sync_command command) {
  // Any command but import, autosync included, maps to the export overwrite mode.
  return command == sync_command::import_database ? SYNC_IMPORT_OVERWRITE : SYNC_EXPORT_OVERWRITE;
}

namespace sync_text_detail {

// One row per SyncResult, with a text for each of the three commands. Cells written {} are the
// ones meant to have no message; the lookup returns a cell only when it tests true.
struct result_row {
  int result;
  bilingual_text autosync;
  bilingual_text import_database;
  bilingual_text export_database;
};

// Each result appears in exactly one row. SYNC_OK is absent because its texts are picked before
// the lookup, and negative results match no row. For example, SYNC_NO_SERVER_DB gives "No database
// on server." for an import, while the export cell is empty, so an export with that result gets no
// message.
inline constexpr result_row result_rows[] = {
    {SYNC_ERR_DNS,
     {"DNS error, cannot sync database.",
      "Błąd DNS, nie można teraz zsynchronizować bazy z serwerem."},
     {"DNS error, cannot import database.", "Błąd DNS, nie można importować bazy z serwera."},
     {"DNS error, cannot export database.", "Błąd DNS, nie można skopiować bazy na serwer."}},
    {SYNC_ERR_CONNECT,
     {"Connection problem, cannot sync database.",
      "Problem z połączeniem, nie można teraz zsynchronizować bazy z serwerem."},
     {"Connection problem, cannot import database.",
      "Problem z połączeniem, nie można importować bazy z serwera."},
     {"Connection problem, cannot export database.",
      "Problem z połączeniem, nie można teraz skopiować bazę na serwer."}},
    {SYNC_ERR_AUTH,
     {"Authorization failed: the server did not accept the account name or key, database was not "
      "synchronized.",
      "Błąd autoryzacji: serwer nie przyjął nazwy konta lub klucza, baza nie została "
      "zsynchronizowana."},
     {"Authorization failed: the server did not accept the account name or key, database was not "
      "imported.",
      "Błąd autoryzacji: serwer nie przyjął nazwy konta lub klucza, baza nie została pobrana."},
     {"Authorization failed: the server did not accept the account name or key, database was not "
      "exported.",
      "Błąd autoryzacji: serwer nie przyjął nazwy konta lub klucza, baza nie została "
      "wyeksportowana."}},
    {SYNC_NO_DIRECTION,
     {"Cannot automatically determine sync direction, please use explicit \"import\" or "
      "\"export\".",
      "Nie można automatycznie ustalić kierunku synchronizacji, proszę użyć opcji \"import\" lub "
      "\"eksport\"."},
     {},
     {}},
    {SYNC_ERR_BROKEN,
     {"Connection was terminated during sync, database was not synchronized.",
      "Połączenie zostało przerwane, baza nie została zsynchronizowana."},
     {"Connection was terminated during sync, database was not imported.",
      "Połączenie zostało przerwane, baza nie została pobrana."},
     {"Connection was terminated during sync, database was not exported.",
      "Połączenie zostało przerwane, baza nie została wyeksportowana."}},
    {SYNC_NO_SERVER_DB,
     {"No database on server", "Brak bazy na serwerze"},
     {"No database on server.", "Brak bazy na serwerze."},
     {}},
    {SYNC_NO_LOCAL_DB,
     {"No database, cannot automatically sync with empty database.",
      "Brak bazy nauki, nie można zsynchronizować z pustą bazą nauki."},
     {},
     {"No database locally.", "Brak bazy."}},
    {SYNC_ALREADY_SYNCED,
     {"Database is already synced.", "Baza nauki już jest zsynchronizowana."},
     {},
     {}},
    {SYNC_CLOCK_MISSET,
     {"Clock is mis-set. Cannot automatically sync database because clock in this device seems "
      "to be mis-set by more than 30 minutes.",
      "Źle ustawiony zegar. Nie można automatycznie zsychronizować bazy, ponieważ wygląda na to, "
      "że zegar w tym urządzeniu jest błędnie ustawiony o więcej niż 30 minut."},
     {},
     {}},
    {SYNC_DOWNLOADED,
     {"DB synced (copied from server).", "Baza zsynchronizowana (pobrana z serwera)."},
     {},
     {}},
    {SYNC_UPLOADED,
     {"DB synced (copied to server).", "Baza zsynchronizowana (skopiowana na serwer)"},
     {},
     {}},
};

// Shown for any negative autosync result, whatever start time the number carries.
inline constexpr bilingual_text another_database_aborted{
    "Another database. Server contains another database, so autosync was aborted. If you wish to "
    "sync nevertheless, please use explicit \"import\" or \"export\".",
    "Na serwerze jest inna baza nauki, więc automatyczną synchronizację przerwano. Jeśli mimo to "
    "chcesz synchronizować, wybierz \"import\" lub \"eksport\"."};

// The success texts for SYNC_OK of an import and an export. An autosync ending in SYNC_OK finds no
// row and gets no message.
inline constexpr bilingual_text imported{"Database successfully copied from the Mnemara server.",
                                         "Baza nauki pomyślnie skopiowana z serwera Mnemara."};
inline constexpr bilingual_text exported{"Database successfully copied to Mnemara server.",
                                         "Baza nauki pomyślnie skopiowana na serwer Mnemara."};

}  // namespace sync_text_detail

// The message for the final result of a command; none for a result that
// has none. A negative result of an import or an export has none either:
// the user is asked first (another_database_question).
constexpr std::optional<bilingual_text> sync_result_message(sync_command command, int result) {
  using namespace sync_text_detail;
  // These checks run before the table. A negative import or export result therefore falls through
  // to the loop, matches no row (all rows hold positive results) and ends with no message.
  if (command == sync_command::autosync && result < 0) return another_database_aborted;
  if (command == sync_command::import_database && result == SYNC_OK) return imported;
  if (command == sync_command::export_database && result == SYNC_OK) return exported;
  for (const result_row& row : result_rows) {
    if (row.result != result) continue;
    // Picks the command's column; export_database is the fallback of the chained conditional.
    const bilingual_text text = command == sync_command::autosync          ? row.autosync
                                : command == sync_command::import_database ? row.import_database
                                                                           : row.export_database;
    // An empty cell does not end the loop. Because each result sits in a single row, the loop then
    // runs out and returns none.
    if (text) return text;
  }
  return std::nullopt;
}

// The user declined to replace the other database.
constexpr bilingual_text sync_cancelled_message(sync_command command) {
  // Every command but import, autosync included, gets the export text.
  return command == sync_command::import_database
             ? bilingual_text{"Import cancelled.", "Import anulowany."}
             : bilingual_text{"Export cancelled.", "Eksport anulowany."};
}

// Caption of the dialog that shows another_database_question.
inline constexpr bilingual_text another_database_caption{"Another Database", "Inna baza nauki"};

// A printf format taking the server database's start date, then the local
// one, each a date_text (calendar/date_text.h).
constexpr bilingual_text another_database_question(sync_command command) {
  // Both formats take two %s in the same order, the server's start date first and then the local
  // one. Passing them the other way round would swap the dates in the question.
  if (command == sync_command::import_database)
    return {
        "Server contains another database.\nDate of starting database that is on server: "
        "%s\nDate of starting local database: %s\n\nOverwrite local database with the database "
        "from server?",
        "Na serwerze jest inna baza nauki.\nData powstania bazy, która znajduje się na "
        "serwerze: %s\nData stworzenia bazy lokalnej: %s\n\nCzy zaimportować bazę z serwera "
        "nadpisując bazę lokalną?"};
  // Export, and any other command but import, gets this wording, which offers to overwrite the
  // server's database.
  return {
      "Server contains another database.\nDate of starting database that is on server: "
      "%s\nDate of starting local database: %s\n\nOverwrite remote database with the local "
      "database?",
      "Na serwerze jest inna baza nauki.\nData powstania bazy, która znajduje się na serwerze: "
      "%s\nData stworzenia bazy lokalnej: %s\n\nNadpisać bazę na serwerze bazą lokalną?"};
}

}  // namespace mnemara
