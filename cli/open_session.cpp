/*
 * Opens a data directory in a learning session, runs the caller's work, then closes and saves it,
 * turning failures into a message and an exit code. The simpler overload builds a non-interactive
 * terminal view and calls the general one with the engine left closed, mapping work that returns
 * nothing to 0. The general overload creates the session on the caller's view in the system
 * language. It runs the work only when opening neither failed nor found damage, and lets a failed
 * close replace the work's code with 1. Messages use the session's language.
 */
#include "cli/open_session.h"

#include <iostream>

#include "cli/diagnostics.h"
#include "cli/terminal.h"
#include "session/formatted.h"

namespace mnemara::cli {
namespace {

constexpr bilingual_text cannot_open_text{"cannot open the data directory %s: %s",
                                          "nie można otworzyć katalogu bazy %s: %s"};
constexpr bilingual_text cannot_save_text{"cannot save the database in %s",
                                          "nie można zapisać bazy w katalogu %s"};

}  // namespace

int with_open_session(const std::string& directory,
                      const std::function<void(learning_session&, terminal_view&)>& work) {
  const terminal tty;
  // The view lives only for this call, and it is handed both to the session and to the work.
  terminal_view view(tty, false);
  return with_open_session(directory, view, prediction_engine::leave_closed,
                           [&](learning_session& session) {
                             work(session, view);
                             return 0;
                           });
}

int with_open_session(const std::string& directory, session_view& view, prediction_engine engine,
                      const std::function<int(learning_session&)>& work) {
  learning_session session(view, system_text_language());
  // Lives across the whole call: opening, the work and closing.
  const diagnostics log("cannot open " + directory);
  // Every open result other than these two counts as opened.
  switch (session.open(directory, engine)) {
    case open_result::not_accessible:
      std::cerr << "mnemara: "
                << formatted(in_language(cannot_open_text, session.language()), directory.c_str(),
                             session.why_not_accessible().c_str())
                << '\n';
      // An inaccessible directory gives 2, and the work never runs.
      return 2;
    case open_result::damaged:
      std::cerr << "mnemara: " << damage_line(session.damage(), session.language()) << '\n';
      // A damaged database is reported by damage_line and gives 1.
      return 1;
    default:
      break;
  }
  const int code = work(session);
  // Close runs after every work that returns, and a failed save overrides the work's code: find's
  // 0 for a match becomes 1.
  if (session.close() != close_result::closed) {
    std::cerr << "mnemara: "
              << formatted(in_language(cannot_save_text, session.language()), directory.c_str())
              << '\n';
    return 1;
  }
  return code;
}

}  // namespace mnemara::cli
