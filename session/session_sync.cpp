// The sync commands of a learning_session.
#include <utility>

#include "session/another_database.h"
#include "session/learning_session.h"
#include "sync/server_address.h"
#include "sync/sync_account.h"
#include "sync/sync_engine.h"

namespace mnemara {
namespace {

bool downloaded(sync_command command, int result) {
  return (command == sync_command::import_database && result == SYNC_OK) ||
         (command == sync_command::autosync && result == SYNC_DOWNLOADED);
}

}  // namespace

void learning_session::use_sync_account(std::string_view name, std::string_view key) {
  set_sync_account(name, key);
}

bool learning_session::use_sync_server(std::string_view address) {
  return set_sync_server(address);
}

void learning_session::set_sync_wait_callback(std::function<void()> callback) {
  set_wait_callback(std::move(callback));
}

sync_outcome learning_session::run_sync(sync_command command, int first_mode) {
  end_review();
  int result = netsync_run(first_mode, sync_upload_tag);
  while (result < 0 && command != sync_command::autosync) {
    if (!agrees_to_replace(command, result)) {
      view_.show(in_language(sync_cancelled_message(command), language_));
      return {result, true};
    }
    result = netsync_run(overwrite_mode(command), sync_upload_tag);
  }
  // The server's database took the place of the one the grade was given
  // in: a cancel would write the old schedule over what came in. A run that
  // brought nothing keeps the last grade cancellable.
  if (downloaded(command, result)) undo_.clear();
  return {result, report(command, result)};
}

bool learning_session::agrees_to_replace(sync_command command, int result) {
  return view_.ask_yes_no(in_language(another_database_caption, language_),
                          another_database_question_text(command, result, language_));
}

bool learning_session::report(sync_command command, int result) {
  const std::optional<bilingual_text> message = sync_result_message(command, result);
  if (!message) return false;
  view_.show(in_language(*message, language_));
  return true;
}

}  // namespace mnemara
