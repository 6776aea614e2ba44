/*
 * Carries out the two directions of a sync transfer over an open socket. A download stages every
 * change command from the compressed stream, then reads the weights and the user cases. Only after
 * all of that does it set the modification time and apply the staged changes, weights and cases.
 * An upload answers the server's requests one at a time from the database, then sends the user
 * cases with the tag and finally the weights. Both directions sort the queue index before any
 * stream is read.
 */
#include "sync/sync_transfer.h"

#include <type_traits>
#include <utility>
#include <vector>

#include "core/database.h"
#include "predict/case_store.h"
#include "predict/network.h"
#include "sync/chunk_reader.h"
#include "sync/chunk_writer.h"
#include "sync/id_lookup.h"
#include "sync/messages_categories.h"
#include "sync/messages_download.h"
#include "sync/messages_upload.h"
#include "sync/messages_weights.h"
#include "sync/queue_index.h"
#include "sync/staging.h"
#include "sync/staging_user_cases.h"

namespace mnemara {

// The network's weights travel as they are.
static_assert(std::is_same_v<weight_block, wire_weights>);

namespace {

// Moves the command's payload into a pending_change. The command is taken by value, so its record,
// entry and categories are moved rather than copied.
pending_change staged_form(download_command command) {
  pending_change change;
  change.type = command.command;
  change.item = std::move(command.record);
  change.entry = std::move(command.entry);
  change.id = command.id;
  change.key = command.key;
  change.categories = std::move(command.categories);
  return change;
}

// Commands until 5 or 6; 6 carries nothing to stage.
void stage_download_commands(int socket) {
  ccr reader;
  ccr_init(reader, socket);
  for (;;) {
    download_command command = read_download_command(reader);
    // The bound is checked on the total decompressed so far, after each whole command. A single
    // command can therefore pass it before the run fails with download_too_large.
    if (reader.zs.total_out > max_download_stream) raise_sync_error(download_too_large);
    const std::uint8_t kind = command.command;
    if (kind != 6) stage_change(staged_form(std::move(command)));
    if (ends_download(kind)) break;
  }
  ccr_deinit(reader);
}

void answer_request(ccw& writer, const upload_request& request) {
  // Requests other than 1, 2 and 5 get no answer, and the loop goes on to the next request.
  switch (request.request) {
    case 1:
      write_element_answer(writer, find_element_by_id(request.id), request.selector);
      break;
    case 2:
      write_queue_answer(writer, find_queue_entry(request.key));
      break;
    case 5:
      write_category_table(writer);
      break;
  }
}

}  // namespace

void download_database(int socket, const server_state& server) {
  sort_queue_index();
  stage_download_commands(socket);
  const weight_block weights = read_weights(socket);
  const std::vector<ann_case> cases = receive_user_cases(socket);

  // Everything has arrived: only now does the database change.
  db.last_modified = server.last_modified - server.clock_offset;
  note_change();
  apply_staged_changes();
  ann_weights = weights;
  replace_user_cases(cases);
}

void upload_database(int socket, std::uint8_t tag) {
  ccr requests;
  ccr_init(requests, socket);
  ccw answers;
  ccw_init(answers, socket, Z_DEFAULT_STRATEGY);
  optimize_ucases();
  sort_queue_index();
  // Request 6 ends the loop without being answered; every other request is answered as it arrives.
  for (upload_request request; (request = read_upload_request(requests)).request != 6;)
    answer_request(answers, request);
  // The answer stream is finished before the weights go out, and the weights are sent straight on
  // the socket outside it.
  write_user_cases_and_tag(answers, tag);
  ccw_deinit(answers);
  send_weights(socket, ann_weights);
  ccr_deinit(requests);
}

}  // namespace mnemara
