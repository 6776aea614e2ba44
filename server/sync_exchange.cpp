/*
 * Runs one sync over a device's socket. run_sync takes the in-process account lock, then the
 * storage lock, and takes the newest stored version as current. In mode 0 it reads the device's
 * autosync summary and sends a one-byte decision from the direction rule. It then sends the
 * encoded server state and, unless the device stops there, either streams the current version down
 * or plans an upload, reads the answers and stores the assembled version. A sync_state carries the
 * party, header, memory budget, one reading of the server clock and both forms of the device's
 * summary through these steps, and a charge over the cap ends the connection with a
 * protocol_error.
 */
#include "server/sync_exchange.h"

#include <malloc.h>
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

// Each connection's thread allocates from an arena of its own, which keeps
// what a large sync freed; without handing it back, the peaks of syncs on
// different connections would add up.
struct arena_trim {
  explicit arena_trim(const memory_budget& budget) : budget(budget) {}
  ~arena_trim() {
    // Only a sync whose budget peaked at 8 MiB (8 << 20 bytes) or more trims. malloc_trim(0) hands
    // free heap memory back to the system and takes time, so small syncs skip it.
    constexpr std::size_t worth_trimming = std::size_t{8} << 20;
    if (budget.peak() >= worth_trimming) ::malloc_trim(0);
  }
  // Held by reference, so the budget must outlive this object. run_sync declares it after the
  // sync_state, so it is destroyed first and still reads a live peak.
  const memory_budget& budget;
};

// party and header are referenced, not copied, and must outlive the state. now is read once, so
// every time derived during the sync uses the same instant.
struct sync_state {
  sync_state(const sync_party& p, const device_header& h)
      : party(p), header(h), budget(p.context.limits.memory_cap), now(p.context.now()) {}

  const sync_party& party;
  const device_header& header;
  memory_budget budget;
  std::int64_t now = 0;
  // Empty when the account has no stored version; run_sync sets it from the back of the version
  // list.
  std::optional<version_info> current;
  server_state state;
  database_summary in_order;  // the device's summary as sent
  // Used by the direction rule and the download plan. The upload works from in_order so that the
  // new version keeps the device's order.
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
  // The summary's records are charged once they are read, at their in-memory sizes.
  s.budget.charge(s.in_order.elements.size() * sizeof(element_print) +
                  s.in_order.queue.size() * sizeof(queue_key));
  // A separate sorted copy leaves in_order untouched for the upload.
  s.sorted = s.in_order;
  sort_summary(s.sorted);
  if (has_duplicate_id(s.sorted)) throw protocol_error("the summary names an element twice");
}

// After these decisions the server sends nothing more: run_sync returns right after the decision
// byte.
bool ends_run(std::uint8_t decision) {
  return decision == decision_no_direction || decision == decision_in_sync ||
         decision == decision_clock_wrong;
}

// A version that does not fit the sync's memory cap ends the sync with a
// line that says so; the device reports a broken connection.
template <typename Charge>
auto within_cap(std::int64_t number, Charge charge) {
  // Only memory_cap_error is turned into a protocol_error naming the version; every other
  // exception passes through unchanged.
  try {
    return charge();
  } catch (const memory_cap_error& e) {
    throw protocol_error(
        "version " + std::to_string(number) +
        " of the account does not fit the sync's memory (--max-sync-memory): " + e.what());
  }
}

template <typename Load>
auto load_within_cap(std::int64_t number, Load load) {
  return within_cap(number, [&] {
    auto loaded = load();
    // An empty result means a version listed earlier could no longer be read. That is a
    // store_error, not the device's fault.
    if (!loaded) throw store_error("version vanished while it was read");
    return std::move(*loaded);
  });
}

version_summary load_summary(sync_state& s, std::int64_t number) {
  return load_within_cap(
      number, [&] { return s.party.store.load_summary(s.party.who.id, number, s.budget); });
}

// Only the newest versions the rule compares, and only when the current one
// does not decide alone.
std::vector<version_summary> load_older_summaries(sync_state& s, version_summary current) {
  std::vector<version_summary> summaries;
  const std::vector<version_info> versions = s.party.store.versions(s.party.who.id);
  // Example, if versions_compared were 3 with five versions: first is 2, so index 2 and 3 are
  // loaded and the passed current summary is appended for index 4.
  const std::size_t first =
      versions.size() > versions_compared ? versions.size() - versions_compared : 0;
  // What the versions together cost names the oldest of them.
  const std::int64_t oldest = versions.empty() ? 0 : versions[first].number;
  // Room for every summary is reserved and charged before any is loaded, so the pushes below never
  // grow the vector past what was charged.
  within_cap(oldest, [&] { charged_reserve(summaries, versions.size() - first, s.budget); });
  // The last listed version is skipped here because the caller already loaded it as current.
  for (std::size_t i = first; i + 1 < versions.size(); ++i)
    summaries.push_back(load_summary(s, versions[i].number));
  summaries.push_back(std::move(current));
  // The history is charged only after loading, as one sum over all summaries and the sorted device
  // summary.
  within_cap(oldest, [&] { s.budget.charge(history_bytes(summaries, s.sorted)); });
  return summaries;
}

direction choose(sync_state& s, const device_clock& clock) {
  // The fingerprints and the history built from them end with the choice.
  const memory_budget::scope choosing(s.budget);
  // With no stored version, the optional is dereferenced unchecked: the code relies on
  // choose_by_current deciding alone when there is nothing to compare.
  if (!s.current) return *choose_by_current(clock, s.sorted, nullptr, s.now);
  version_summary current = load_summary(s, s.current->number);
  if (const auto by_current = choose_by_current(clock, s.sorted, &current, s.now))
    return *by_current;
  // Older summaries are loaded only when the newest cannot decide. current is moved into that
  // list, so it is not loaded a second time.
  return choose_direction(clock, s.sorted, load_older_summaries(s, std::move(current)), s.now);
}

std::uint8_t decide(sync_state& s) {
  read_device_summary(s, summary_kind::autosync);
  const device_clock clock{s.header.time_of_start, s.header.last_modified, s.header.now};
  const direction chosen = choose(s, clock);
  // The decision goes out as a single raw byte, before the server state.
  send_raw(s, &chosen.decision, 1);
  server_log("%s: autosync decision %d: %s", log_prefix(s).c_str(), chosen.decision,
             describe(chosen.reason));
  return chosen.decision;
}

learning_database load_current(sync_state& s) {
  const std::int64_t number = s.current->number;
  return load_within_cap(
      number, [&] { return s.party.store.load_version(s.party.who.id, number, s.budget); });
}

void send_download(sync_state& s) {
  const learning_database db = load_current(s);
  // The user cases are compressed into a buffer and then sent from a copy.
  s.budget.charge(download_plan_bytes(s.sorted, db) + 3 * db.user_cases.size());
  const download_plan plan = plan_download(s.sorted, db);
  ccw writer;
  ccw_init(writer, s.party.socket, Z_DEFAULT_STRATEGY);
  // The order on the wire is the compressed plan through the chunk writer, then the raw weights,
  // then the encoded user cases.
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
  // Weights holding NaN or infinity are refused here, before they can reach the store.
  if (!finite_weights(decode_weights(weights.data())))
    throw protocol_error("the uploaded weights hold a value that is not finite");
  return weights;
}

upload_answers read_answers(sync_state& s, const upload_plan& plan) {
  upload_answers answers;
  // Both vectors are reserved and charged before reading, so reading never grows them beyond what
  // was charged.
  charged_reserve(answers.elements, plan.elements.size(), s.budget);
  charged_reserve(answers.queue, plan.queue.size(), s.budget);
  device_stream in(s.party.socket, s.budget);
  // Answers come in plan order: elements, queue entries, the category table only when asked for,
  // then the tail's user cases. The raw weights are read only after the stream is finished.
  for (const element_request& request : plan.elements) {
    stored_element& e = answers.elements.emplace_back();
    // The id comes from the request because an answer carries only the selected parts.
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
  // Example: device time 1000, device clock 5000, server clock 5060. The offset of +60 gives 1060.
  // The clamp keeps the result between 1 and 0xFFFFFFFF, so it never wraps and is never 0.
  const std::int64_t t = std::int64_t{device_time} + (s.now - std::int64_t{s.header.now});
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(t, 1, 0xFFFFFFFF));
}

const char* origin_of(std::uint8_t mode) {
  if (mode == 2) return "export";
  if (mode == 4) return "export-overwrite";
  // Every other mode, 0, 1 and 3 included, is recorded as autosync.
  return "autosync";
}

// A new version's last-modified time, which devices compare with the one
// they last synced to tell whether another machine stored a version since:
// later than the current version's even when both came within one second.
std::uint32_t new_version_time(const sync_state& s) {
  const std::uint32_t t = server_time_of(s.header.last_modified, s);
  // Example: current at 1060 and t at 1060 gives 1061. When current is already at 0xFFFFFFFF,
  // adding one would wrap to 0, so t is used instead.
  if (!s.current || s.current->last_modified < t || s.current->last_modified == 0xFFFFFFFF)
    return t;
  return s.current->last_modified + 1;
}

void store_upload(sync_state& s, learning_database db) {
  db.time_of_start = s.header.time_of_start;
  db.last_modified = new_version_time(s);
  // The version the upload was based on, or 0 without one. store_version returns no number when
  // another version has become current since.
  const std::int64_t replaces = s.current ? s.current->number : 0;
  const std::optional<std::int64_t> number =
      s.party.store.store_version(s.party.who.id, db, origin_of(s.header.mode), replaces, s.now);
  // A dropped upload is not an error: run_sync returns normally and the device's data is not kept.
  if (!number) {
    server_log("%s: upload dropped: another version became current meanwhile",
               log_prefix(s).c_str());
    return;
  }
  server_log("%s: stored version %lld (%zu elements, %zu queue entries)", log_prefix(s).c_str(),
             static_cast<long long>(*number), db.elements.size(), db.queue.size());
}

// What the new version holds besides what it takes over from the stored
// one: its records, and the copies of stored queue entries.
std::size_t assembled_bytes(const database_summary& device, const learning_database* stored) {
  std::size_t bytes = device.elements.size() * sizeof(stored_element) +
                      device.queue.size() * sizeof(stored_queue_entry);
  // Without a stored copy, only the new records count. With one, both lookup indexes count, plus a
  // heap block for each stored queue entry's texts, since assemble_queue copies them.
  if (!stored) return bytes;
  bytes += 2 * upload_index_bytes(*stored);
  for (const stored_queue_entry& entry : stored->queue)
    bytes += text_cost(entry.q.size()) + text_cost(entry.a.size());
  return bytes;
}

void receive_upload(sync_state& s) {
  std::optional<learning_database> stored;
  // The stored version is loaded whole, because its elements and categories are moved into the new
  // version.
  if (s.current) stored = load_current(s);
  learning_database* base = stored ? &*stored : nullptr;
  // Charged before the plan and the requests are built, so an upload too large for the cap fails
  // before the device is asked for anything.
  s.budget.charge(assembled_bytes(s.in_order, base));
  const upload_plan plan = plan_upload(s.in_order, base);
  s.budget.charge(upload_requests_size(plan));
  request_sender sender(s.party.socket, encode_upload_requests(plan));
  upload_answers answers = read_answers(s, plan);
  sender.finish();
  // Nothing is stored only when the start time matches and the upload reproduces the current
  // version exactly. A different time_of_start stores a new version even with identical content.
  if (base && base->time_of_start == s.header.time_of_start &&
      unchanged_by_upload(s.in_order, *base, plan, answers)) {
    server_log("%s: upload equals version %lld, nothing stored", log_prefix(s).c_str(),
               static_cast<long long>(s.current->number));
    return;
  }
  store_upload(s, assemble_upload(s.in_order, base, plan, std::move(answers)));
}

// The account's lock in the storage, for storages that several servers
// share; given back when the sync ends, however it ends.
class storage_lock {
 public:
  storage_lock(account_store& store, std::int64_t account, std::chrono::milliseconds wait)
      : store_(store), account_(account), held_(store.lock_account(account, wait)) {}
  ~storage_lock() {
    if (held_) store_.unlock_account(account_);
  }
  // A copy would give the same lock back twice.
  storage_lock(const storage_lock&) = delete;
  storage_lock& operator=(const storage_lock&) = delete;
  bool held() const { return held_; }

 private:
  account_store& store_;
  std::int64_t account_;
  bool held_;
};

server_state state_for(const sync_state& s) {
  // Server clock minus device clock, taken modulo 2^32. Example: a device 60 seconds ahead gives
  // 0xFFFFFFC4.
  const auto offset = static_cast<std::uint32_t>(s.now - std::int64_t{s.header.now});
  // Without a stored version, the start and last-modified times are sent as zero.
  if (!s.current) return {0, 0, offset};
  return {s.current->time_of_start, s.current->last_modified, offset};
}

}  // namespace

void run_sync(const sync_party& party, const device_header& header) {
  // Modes 0 to 4 are known; mode 0 lets the server decide the direction.
  if (header.mode > 4) throw protocol_error("unknown sync mode " + std::to_string(header.mode));
  // The in-process lock comes first, then the storage lock for servers that share the storage.
  // Each is given back when run_sync returns or throws.
  const auto lock = party.context.locks.acquire(party.who.id, party.context.limits.account_wait);
  if (!lock) throw protocol_error("the account stayed busy with another sync");
  const storage_lock shared_lock(party.store, party.who.id, party.context.limits.account_wait);
  if (!shared_lock.held())
    throw protocol_error("the account stayed busy with another server's sync");
  sync_state s(party, header);
  // Declared after s, so it runs before s is destroyed.
  const arena_trim trim(s.budget);
  // The version list is read only once both locks are held.
  const std::vector<version_info> versions = party.store.versions(party.who.id);
  if (!versions.empty()) s.current = versions.back();
  s.state = state_for(s);

  // In modes other than 0, the mode itself serves as the direction.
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
  // Mode 0 already read its autosync summary while deciding. Other modes read a plain summary only
  // now, after the server state.
  if (header.mode != 0) read_device_summary(s, summary_kind::plain);
  if (downloads(direction))
    send_download(s);
  else
    receive_upload(s);
}

}  // namespace mnemara::server
