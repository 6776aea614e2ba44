#include "server/sync_exchange.h"

#include <zlib.h>

#include <algorithm>
#include <optional>

#include "server/device_messages.h"
#include "server/direction_rule.h"
#include "server/download_plan.h"
#include "server/protocol_error.h"
#include "server/request_sender.h"
#include "server/server_log.h"
#include "server/server_messages.h"
#include "server/socket_io.h"
#include "server/upload_plan.h"
#include "sync/chunk_writer.h"
#include "sync/messages_weights.h"

namespace mnemara::server {
namespace {

struct sync_state {
  sync_state(const sync_party& p, const device_header& h)
      : party(p), header(h), budget(p.context.limits.memory_cap), now(p.context.now()) {}

  const sync_party& party;
  const device_header& header;
  memory_budget budget;
  std::int64_t now = 0;
  std::optional<version_info> current;
  server_state state;
  database_summary in_order;  // the device's summary as sent
  database_summary sorted;
};

std::string log_prefix(const sync_state& s) {
  return s.party.peer + " account " + printable(s.party.who.name);
}

void send_raw(const sync_state& s, const void* bytes, std::size_t n) {
  if (!send_idle(s.party.socket, bytes, n, s.party.context.limits.idle))
    throw protocol_error("the device stopped reading");
}

void read_raw(const sync_state& s, void* bytes, std::size_t n) {
  if (!read_idle(s.party.socket, bytes, n, s.party.context.limits.idle))
    throw protocol_error("the connection ended in the middle of a message");
}

void read_device_summary(sync_state& s, summary_kind kind) {
  device_stream in(s.party.socket, s.budget);
  s.in_order = read_summary(in, kind);
  in.finish();
  s.sorted = s.in_order;
  s.budget.charge(s.sorted.elements.size() * sizeof(element_print));
  sort_summary(s.sorted);
  if (has_duplicate_id(s.sorted)) throw protocol_error("the summary names an element twice");
}

bool ends_run(std::uint8_t decision) {
  return decision == decision_no_direction || decision == decision_in_sync ||
         decision == decision_clock_wrong;
}

std::uint8_t decide(sync_state& s) {
  read_device_summary(s, summary_kind::autosync);
  const std::vector<version_summary> versions = s.party.store.version_summaries(s.party.who.id);
  const device_clock clock{s.header.time_of_start, s.header.last_modified, s.header.now};
  const direction chosen = choose_direction(clock, s.sorted, versions, s.now);
  send_raw(s, &chosen.decision, 1);
  server_log("%s: autosync decision %d: %s", log_prefix(s).c_str(), chosen.decision,
             describe(chosen.reason));
  return chosen.decision;
}

learning_database load_current(const sync_state& s) {
  std::optional<learning_database> db =
      s.party.store.load_version(s.party.who.id, s.current->number);
  if (!db) throw store_error("the current version vanished while it was read");
  return std::move(*db);
}

void send_download(sync_state& s) {
  const learning_database db = load_current(s);
  const download_plan plan = plan_download(s.sorted, db);
  ccw writer;
  ccw_init(writer, s.party.socket, Z_DEFAULT_STRATEGY);
  encode_download(plan, db.categories,
                  [&](std::string_view piece) { ccw_put(writer, piece.data(), piece.size()); });
  ccw_deinit(writer);
  send_raw(s, db.weights.data(), db.weights.size());
  const std::string cases = encode_user_cases(db.user_cases);
  send_raw(s, cases.data(), cases.size());
  server_log(
      "%s: sent version %lld (%zu elements and %zu queue entries changed, %zu and %zu "
      "removed%s)",
      log_prefix(s).c_str(), static_cast<long long>(s.current->number), plan.elements.size(),
      plan.queue_additions.size(), plan.deletions.size(), plan.queue_removals.size(),
      plan.categories ? ", categories replaced" : "");
}

std::array<unsigned char, weight_bytes> read_weights(const sync_state& s) {
  std::array<unsigned char, weight_bytes> weights{};
  read_raw(s, weights.data(), weights.size());
  if (!finite_weights(decode_weights(weights.data())))
    throw protocol_error("the uploaded weights hold a value that is not finite");
  return weights;
}

upload_answers read_answers(sync_state& s, const upload_plan& plan) {
  upload_answers answers;
  device_stream in(s.party.socket, s.budget);
  for (const element_request& request : plan.elements) {
    stored_element& e = answers.elements.emplace_back();
    e.id = request.id;
    read_element_answer(in, request.selector, e);
  }
  for (std::size_t i = 0; i < plan.queue.size(); ++i)
    answers.queue.push_back(read_queue_answer(in));
  if (plan.categories) answers.categories = read_category_table(in);
  answers.user_cases = read_upload_tail(in).user_cases;
  in.finish();
  answers.weights = read_weights(s);
  return answers;
}

// The device's last change on the server's clock; a database that is held
// is never "not changed".
std::uint32_t server_time_of(std::uint32_t device_time, const sync_state& s) {
  const std::int64_t t = std::int64_t{device_time} + (s.now - std::int64_t{s.header.now});
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(t, 1, 0xFFFFFFFF));
}

const char* origin_of(std::uint8_t mode) {
  if (mode == 2) return "export";
  if (mode == 4) return "export-overwrite";
  return "autosync";
}

void store_upload(sync_state& s, learning_database db, const learning_database* stored) {
  db.time_of_start = s.header.time_of_start;
  db.last_modified = server_time_of(s.header.last_modified, s);
  if (stored) {
    learning_database same_time = db;
    same_time.last_modified = stored->last_modified;
    if (same_time == *stored) {
      server_log("%s: upload equals version %lld, nothing stored", log_prefix(s).c_str(),
                 static_cast<long long>(s.current->number));
      return;
    }
  }
  const std::int64_t replaces = s.current ? s.current->number : 0;
  const std::optional<std::int64_t> number =
      s.party.store.store_version(s.party.who.id, db, origin_of(s.header.mode), replaces, s.now);
  if (!number) {
    server_log("%s: upload dropped: another version became current meanwhile",
               log_prefix(s).c_str());
    return;
  }
  server_log("%s: stored version %lld (%zu elements, %zu queue entries)", log_prefix(s).c_str(),
             static_cast<long long>(*number), db.elements.size(), db.queue.size());
}

void receive_upload(sync_state& s) {
  std::optional<learning_database> stored;
  if (s.current) stored = load_current(s);
  const learning_database* base = stored ? &*stored : nullptr;
  const upload_plan plan = plan_upload(s.in_order, base);
  request_sender sender(s.party.socket, encode_upload_requests(plan));
  upload_answers answers = read_answers(s, plan);
  sender.finish();
  store_upload(s, assemble_upload(s.in_order, base, plan, std::move(answers)), base);
}

server_state state_for(const sync_state& s) {
  const auto offset = static_cast<std::uint32_t>(s.now - std::int64_t{s.header.now});
  if (!s.current) return {0, 0, offset};
  return {s.current->time_of_start, s.current->last_modified, offset};
}

}  // namespace

void run_sync(const sync_party& party, const device_header& header) {
  if (header.mode > 4) throw protocol_error("unknown sync mode " + std::to_string(header.mode));
  const auto lock = party.context.locks.acquire(party.who.id, party.context.limits.account_wait);
  if (!lock) throw protocol_error("the account stayed busy with another sync");
  sync_state s(party, header);
  const std::vector<version_info> versions = party.store.versions(party.who.id);
  if (!versions.empty()) s.current = versions.back();
  s.state = state_for(s);

  std::uint8_t direction = header.mode;
  if (header.mode == 0) {
    direction = decide(s);
    if (ends_run(direction)) return;
  }
  const auto state = encode_server_state(s.state);
  send_raw(s, state.data(), state.size());
  if (!device_goes_on(direction, header, s.state)) {
    server_log("%s: mode %d, the device ends its run after the server state", log_prefix(s).c_str(),
               header.mode);
    return;
  }
  if (header.mode != 0) read_device_summary(s, summary_kind::plain);
  if (downloads(direction))
    send_download(s);
  else
    receive_upload(s);
}

}  // namespace mnemara::server
