#include "app/sync_command.h"

#include "app/app_texts.h"
#include "session/formatted.h"
#include "session/server_entry.h"

namespace mnemara::app {
namespace {

// A server that could not be reached is named: a mistyped address is then
// plain to see.
bool server_not_reached(int result) { return result == SYNC_ERR_DNS || result == SYNC_ERR_CONNECT; }

}  // namespace

void sync_command_run::run(learning_session& session, review_screen& screen, const settings& s,
                           sync_command command, int first_mode, std::function<void()> wait) {
  // The item on screen is written back before the database may change.
  if (!screen.leave_for_command()) return;
  if (!session.use_sync_server(s.syncserver)) {
    screen.go_idle(formatted(in_language(app_text::malformed_server, session.language()),
                             s.syncserver.c_str()));
    return;
  }
  session.use_sync_account(s.regname, s.regkey);
  session.set_sync_wait_callback(std::move(wait));
  running_ = true;
  message_.reset();
  const sync_outcome outcome = session.run_sync(command, first_mode);
  running_ = false;
  if (message_ && server_not_reached(outcome.result))
    *message_ += "\n" + formatted(in_language(app_text::server_tried, session.language()),
                                  server_shown(s.syncserver).c_str());
  session.set_sync_wait_callback({});
  // A result without a message of its own must not leave the spinner up.
  screen.go_idle(message_ ? *message_
                          : std::string(in_language(app_text::sync_finished, session.language())));
  message_.reset();
}

}  // namespace mnemara::app
