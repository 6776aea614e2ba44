// The sync commands of a learning_session.
#include <utility>

#include "calendar/calendar.h"
#include "core/database.h"
#include "session/another_database.h"
#include "session/learning_session.h"
#include "session/replace_questions.h"
#include "session/sync_mark.h"
#include "sync/login.h"
#include "sync/sync_engine.h"

namespace mnemara {
namespace {

bool downloaded(sync_command command, int result) {
  return (command == sync_command::import_database && result == SYNC_OK) ||
         (command == sync_command::autosync && result == SYNC_DOWNLOADED);
}

bool uploaded(sync_command command, int result) {
  return (command == sync_command::export_database && result == SYNC_OK) ||
         (command == sync_command::autosync && result == SYNC_UPLOADED);
}

std::string server_text(const server_address& address) {
  return address.host + ":" + std::to_string(address.port);
}

// The server's last-modified time of the version both sides now hold; 0
// when it is not known. An upload's version is asked for: the server
// stores it before it reads the next command on the connection.
std::uint32_t version_now_held(const sync_request& request, sync_command command, int result,
                               const std::optional<server_state>& seen,
                               const std::optional<sync_mark>& before) {
  if (seen && downloaded(command, result)) return seen->last_modified;
  if (!uploaded(command, result)) {
    // In sync: still the version noted last, if any.
    const bool known = before && before->server_start == db.time_of_start;
    return known ? before->server_modified : 0;
  }
  server_state now;
  if (netsync_server_state(request, now) != SYNC_NO_LOCAL_DB ||
      now.time_of_start != db.time_of_start)
    return 0;
  return now.last_modified;
}

// What both sides hold after a sync that left them alike; none after
// another.
std::optional<sync_mark> mark_after(const sync_request& request, sync_command command, int result,
                                    const std::optional<server_state>& seen,
                                    const std::optional<sync_mark>& before) {
  if (!downloaded(command, result) && !uploaded(command, result) && result != SYNC_ALREADY_SYNCED)
    return std::nullopt;
  const std::uint32_t version = version_now_held(request, command, result, seen, before);
  return sync_mark{server_text(request.server), request.account.name, time_now(),
                   database_fingerprint(),      db.time_of_start,     version};
}

}  // namespace

void learning_session::use_sync_account(std::string_view name, std::string_view key) {
  sync_request_.account = login_account_of(name, key);
}

bool learning_session::use_sync_server(std::string_view address) {
  std::optional<server_address> parsed = parse_server_address(address);
  if (!parsed) return false;
  sync_request_.server = std::move(*parsed);
  return true;
}

void learning_session::set_sync_wait_callback(std::function<void()> callback) {
  sync_request_.wait = std::move(callback);
}

// The last sync with this server and account, the one not yet saved
// first; none after one with another.
std::optional<sync_mark> learning_session::mark_for_this_server() const {
  std::optional<sync_mark> mark = unsaved_mark_ ? unsaved_mark_ : read_sync_mark(sync_mark_path());
  if (mark && (mark->server != server_text(sync_request_.server) ||
               mark->account != sync_request_.account.name))
    return std::nullopt;
  return mark;
}

sync_outcome learning_session::run_sync(sync_command command, int first_mode) {
  end_review();
  if (std::optional<sync_outcome> ended = confirm_replacing(command, first_mode)) return *ended;
  std::optional<server_state> seen;
  int result = netsync_run(sync_request_, first_mode, sync_upload_tag, &seen);
  while (result < 0 && command != sync_command::autosync) {
    if (!agrees_to_replace(command, result)) {
      view_.show(in_language(sync_cancelled_message(command), language_));
      return {result, true, true};
    }
    result = netsync_run(sync_request_, overwrite_mode(command), sync_upload_tag, &seen);
  }
  // The server's database took the place of the one the grade was given
  // in: a cancel would write the old schedule over what came in. A run that
  // brought nothing keeps the last grade cancellable.
  if (downloaded(command, result)) undo_.clear();
  if (auto mark = mark_after(sync_request_, command, result, seen, mark_for_this_server()))
    unsaved_mark_ = std::move(mark);
  return {result, report(command, result)};
}

// None when the command may run; else how it ended: the user said No, or
// the server could not be asked for its state. A database never changed
// has nothing here to lose (and nothing to export); one unchanged since it
// last matched this server loses nothing to an import.
std::optional<sync_outcome> learning_session::confirm_replacing(sync_command command,
                                                                int first_mode) {
  if (first_mode != SYNC_IMPORT && first_mode != SYNC_EXPORT) return std::nullopt;
  if (db.last_modified == 0) return std::nullopt;
  const std::optional<sync_mark> mark = mark_for_this_server();
  const bool import = command == sync_command::import_database;
  if (import && mark && mark->content == database_fingerprint()) return std::nullopt;
  server_state server;
  const int asked = netsync_server_state(sync_request_, server);
  if (asked != SYNC_NO_LOCAL_DB) return sync_outcome{asked, report(command, asked)};
  const std::optional<std::string> question = replace_question(command, mark, server);
  if (!question) return std::nullopt;
  const bilingual_text caption = import ? unsynced_changes_caption : server_changes_caption;
  if (view_.ask_yes_no_default_no(in_language(caption, language_), *question)) return std::nullopt;
  view_.show(in_language(sync_cancelled_message(command), language_));
  return sync_outcome{SYNC_OK, true, true};
}

// None when nothing would be lost. A server without a database, or with
// another one, is left to the run, which refuses or asks about it itself.
std::optional<std::string> learning_session::replace_question(sync_command command,
                                                              const std::optional<sync_mark>& mark,
                                                              const server_state& server) const {
  if (server.last_modified == 0 || server.time_of_start != db.time_of_start) return std::nullopt;
  if (command == sync_command::import_database)
    return import_question_text(element_count() + queue_count(), mark, language_);
  if (mark && mark->server_start == server.time_of_start &&
      mark->server_modified == server.last_modified)
    return std::nullopt;
  return export_question_text(server, sync_request_.account.name, language_);
}

bool learning_session::agrees_to_replace(sync_command command, int result) {
  // Enter keeps both databases: replacing one is never a key pressed in passing.
  return view_.ask_yes_no_default_no(in_language(another_database_caption, language_),
                                     another_database_question_text(command, result, language_));
}

bool learning_session::report(sync_command command, int result) {
  const std::optional<bilingual_text> message = sync_result_message(command, result);
  if (!message) return false;
  view_.show(in_language(*message, language_));
  return true;
}

}  // namespace mnemara
