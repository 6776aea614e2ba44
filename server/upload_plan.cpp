/*
 * Plans and assembles an upload against the account's stored version. plan_upload indexes the
 * stored elements by id and the queue entries by key. It asks for each device element's parts
 * whose fingerprints differ, and for each whole queue entry whose key it cannot find.
 * assemble_upload builds the indexes again, walks the device's summary in order, takes stored
 * parts where they match and takes the answers in plan order. It checks each element against its
 * announced fingerprints and checks every category reference. unchanged_by_upload lets the caller
 * skip storing when nothing was asked and order, user cases and weights all match.
 */
#include "server/upload_plan.h"

#include <algorithm>
#include <optional>

#include "server/fingerprints.h"
#include "server/protocol_error.h"

namespace mnemara::server {
namespace {

// Sorted lookups into the stored version: a few bytes per record, where a
// hash or tree node would cost several times more.
using element_index = std::vector<std::pair<std::uint32_t, std::uint32_t>>;  // id, position
using queue_index = std::vector<std::pair<queue_key, std::uint32_t>>;        // key, position

element_index index_elements(const learning_database* stored) {
  element_index index;
  if (!stored) return index;
  // Positions are kept as 32 bits, so a stored version with 2^32 or more records would be indexed
  // wrongly.
  index.reserve(stored->elements.size());
  for (std::size_t i = 0; i < stored->elements.size(); ++i)
    index.emplace_back(stored->elements[i].id, static_cast<std::uint32_t>(i));
  // Pairs sort by id, then by position.
  std::ranges::sort(index);
  return index;
}

queue_index index_queue(const learning_database* stored) {
  queue_index index;
  if (!stored) return index;
  index.reserve(stored->queue.size());
  for (std::size_t i = 0; i < stored->queue.size(); ++i)
    index.emplace_back(key_of(stored->queue[i]), static_cast<std::uint32_t>(i));
  // Equal keys stay in queue order: the first entry of a key is the one
  // found.
  std::ranges::stable_sort(index, {}, &queue_index::value_type::first);
  return index;
}

template <typename Index, typename Key>
std::optional<std::uint32_t> position_of(const Index& index, const Key& key) {
  // Needs an index sorted by its first member, as both builders leave it.
  const auto at = std::ranges::lower_bound(index, key, {}, &Index::value_type::first);
  if (at == index.end() || at->first != key) return std::nullopt;
  return at->second;
}

std::uint8_t selector_for(const element_print& wanted, const stored_element* have) {
  // With no stored element, all three bits (1|2|4 = 7) are asked for. Otherwise only the differing
  // parts are asked, and a full match gives 0 and no request.
  if (!have) return select_fields | select_q | select_a;
  const element_print held = print_of(*have);
  std::uint8_t selector = 0;
  if (held.fields_crc != wanted.fields_crc) selector |= select_fields;
  if (held.q_crc != wanted.q_crc) selector |= select_q;
  if (held.a_crc != wanted.a_crc) selector |= select_a;
  return selector;
}

void check_answer(const element_print& wanted, const stored_element& got) {
  // Checked on the merged element, so a part kept from the stored copy must also match what the
  // device announced.
  if (text_crc(got.q) != wanted.q_crc || text_crc(got.a) != wanted.a_crc ||
      fields_crc(got.fields) != wanted.fields_crc)
    throw protocol_error("element " + std::to_string(wanted.id) +
                         " does not match its fingerprints");
}

void check_categories(const learning_database& db) {
  const std::size_t count = db.categories.size();
  // An empty table is refused. Category references must then lie in 0..count-1.
  if (count == 0) throw protocol_error("no category");
  for (const stored_element& e : db.elements)
    if (e.fields.ctgr >= count) throw protocol_error("element in a category that is not there");
  for (const stored_queue_entry& entry : db.queue)
    if (entry.ctgr >= count) throw protocol_error("queue entry in a category that is not there");
}

// Elements are moved out of the stored copy: each id occurs once in it and
// once on the device.
void assemble_elements(const database_summary& device, const element_index& index,
                       learning_database* stored, const upload_plan& plan, upload_answers& answers,
                       learning_database& db) {
  // A count mismatch is refused before any element is moved out of the stored copy.
  if (answers.elements.size() != plan.elements.size())
    throw protocol_error("answers do not match the requests");
  std::size_t next_answer = 0;
  db.elements.reserve(device.elements.size());
  for (const element_print& wanted : device.elements) {
    stored_element e;
    if (const auto held = position_of(index, wanted.id)) e = std::move(stored->elements[*held]);
    e.id = wanted.id;
    // Answers line up with device elements because plan.elements was built walking device.elements
    // in the same order. next_answer advances only on a match.
    if (next_answer < plan.elements.size() && plan.elements[next_answer].id == wanted.id) {
      stored_element& answer = answers.elements[next_answer];
      const std::uint8_t selector = plan.elements[next_answer++].selector;
      if (selector & select_fields) e.fields = answer.fields;
      if (selector & select_q) e.q = std::move(answer.q);
      if (selector & select_a) e.a = std::move(answer.a);
    }
    // An element absent from the stored copy always had all parts requested, so every field
    // checked here was set by one side or the other.
    check_answer(wanted, e);
    db.elements.push_back(std::move(e));
  }
}

// Queue entries are copied: the device may queue the same entry twice.
void assemble_queue(const database_summary& device, const queue_index& index,
                    const learning_database* stored, upload_answers& answers,
                    learning_database& db) {
  std::size_t next_answer = 0;
  db.queue.reserve(device.queue.size());
  for (const queue_key& key : device.queue) {
    if (const auto held = position_of(index, key)) {
      db.queue.push_back(stored->queue[*held]);
      continue;
    }
    // Keys not found consume answers in order, matching plan.queue, which lists exactly the keys
    // missing from the stored index.
    if (next_answer >= answers.queue.size()) throw protocol_error("queue answers missing");
    stored_queue_entry& entry = answers.queue[next_answer++];
    if (key_of(entry) != key) throw protocol_error("queue entry does not match its key");
    db.queue.push_back(std::move(entry));
  }
}

}  // namespace

bool unchanged_by_upload(const database_summary& device, const learning_database& stored,
                         const upload_plan& plan, const upload_answers& answers) {
  // Comparing ids and keys position by position also catches a changed order or count, which the
  // empty plan alone would miss.
  const auto same_id = [](const element_print& p, const stored_element& e) { return p.id == e.id; };
  const auto same_key = [](const queue_key& k, const stored_queue_entry& e) {
    return k == key_of(e);
  };
  return plan.elements.empty() && plan.queue.empty() && !plan.categories &&
         std::ranges::equal(device.elements, stored.elements, same_id) &&
         std::ranges::equal(device.queue, stored.queue, same_key) &&
         answers.user_cases == stored.user_cases && answers.weights == stored.weights;
}

std::size_t upload_index_bytes(const learning_database& stored) {
  // Counted twice by assembled_bytes, since both indexes are built for planning and again for
  // assembly.
  return stored.elements.size() * sizeof(element_index::value_type) +
         stored.queue.size() * sizeof(queue_index::value_type);
}

upload_plan plan_upload(const database_summary& device, const learning_database* stored) {
  upload_plan plan;
  const element_index elements = index_elements(stored);
  for (const element_print& wanted : device.elements) {
    const auto held = position_of(elements, wanted.id);
    const std::uint8_t selector = selector_for(wanted, held ? &stored->elements[*held] : nullptr);
    if (selector != 0) plan.elements.push_back({wanted.id, selector});
  }
  const queue_index queue = index_queue(stored);
  for (const queue_key& key : device.queue)
    if (!position_of(queue, key)) plan.queue.push_back(key);
  // Without a stored copy, the category table is always asked for.
  plan.categories = !stored || categories_crc(stored->categories) != device.categories_crc;
  return plan;
}

learning_database assemble_upload(const database_summary& device, learning_database* stored,
                                  const upload_plan& plan, upload_answers answers) {
  learning_database db;
  assemble_elements(device, index_elements(stored), stored, plan, answers, db);
  // The queue index reads stored->queue, which the element moves above leave intact.
  assemble_queue(device, index_queue(stored), stored, answers, db);
  if (plan.categories) {
    db.categories = std::move(answers.categories);
    if (categories_crc(db.categories) != device.categories_crc)
      throw protocol_error("category table does not match its fingerprint");
  } else {
    // Reached only with a stored copy: plan_upload sets categories to true when there is none.
    db.categories = std::move(stored->categories);
  }
  check_categories(db);
  db.user_cases = std::move(answers.user_cases);
  // Weights are a fixed-size array and are copied. The texts above are moved.
  db.weights = answers.weights;
  return db;
}

}  // namespace mnemara::server
