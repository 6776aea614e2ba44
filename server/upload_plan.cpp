#include "server/upload_plan.h"

#include <map>
#include <unordered_map>

#include "server/fingerprints.h"
#include "server/protocol_error.h"

namespace mnemara::server {
namespace {

using element_index = std::unordered_map<std::uint32_t, const stored_element*>;
using queue_index = std::map<queue_key, const stored_queue_entry*>;

element_index index_elements(const learning_database* stored) {
  element_index index;
  if (!stored) return index;
  index.reserve(stored->elements.size());
  for (const stored_element& e : stored->elements) index.emplace(e.id, &e);
  return index;
}

queue_index index_queue(const learning_database* stored) {
  queue_index index;
  if (!stored) return index;
  for (const stored_queue_entry& entry : stored->queue) index.emplace(key_of(entry), &entry);
  return index;
}

std::uint8_t selector_for(const element_print& wanted, const stored_element* have) {
  if (!have) return select_fields | select_q | select_a;
  const element_print held = print_of(*have);
  std::uint8_t selector = 0;
  if (held.fields_crc != wanted.fields_crc) selector |= select_fields;
  if (held.q_crc != wanted.q_crc) selector |= select_q;
  if (held.a_crc != wanted.a_crc) selector |= select_a;
  return selector;
}

void check_answer(const element_print& wanted, const stored_element& got) {
  if (text_crc(got.q) != wanted.q_crc || text_crc(got.a) != wanted.a_crc ||
      fields_crc(got.fields) != wanted.fields_crc)
    throw protocol_error("element " + std::to_string(wanted.id) +
                         " does not match its fingerprints");
}

void check_categories(const learning_database& db) {
  const std::size_t count = db.categories.size();
  if (count == 0) throw protocol_error("no category");
  for (const stored_element& e : db.elements)
    if (e.fields.ctgr >= count) throw protocol_error("element in a category that is not there");
  for (const stored_queue_entry& entry : db.queue)
    if (entry.ctgr >= count) throw protocol_error("queue entry in a category that is not there");
}

void assemble_elements(const database_summary& device, const element_index& stored,
                       const upload_plan& plan, upload_answers& answers, learning_database& db) {
  if (answers.elements.size() != plan.elements.size())
    throw protocol_error("answers do not match the requests");
  std::size_t next_answer = 0;
  db.elements.reserve(device.elements.size());
  for (const element_print& wanted : device.elements) {
    const auto held = stored.find(wanted.id);
    stored_element e;
    if (held != stored.end()) e = *held->second;
    e.id = wanted.id;
    if (next_answer < plan.elements.size() && plan.elements[next_answer].id == wanted.id) {
      stored_element& answer = answers.elements[next_answer];
      const std::uint8_t selector = plan.elements[next_answer++].selector;
      if (selector & select_fields) e.fields = answer.fields;
      if (selector & select_q) e.q = std::move(answer.q);
      if (selector & select_a) e.a = std::move(answer.a);
    }
    check_answer(wanted, e);
    db.elements.push_back(std::move(e));
  }
}

void assemble_queue(const database_summary& device, const queue_index& stored,
                    upload_answers& answers, learning_database& db) {
  std::size_t next_answer = 0;
  db.queue.reserve(device.queue.size());
  for (const queue_key& key : device.queue) {
    const auto held = stored.find(key);
    if (held != stored.end()) {
      db.queue.push_back(*held->second);
      continue;
    }
    if (next_answer >= answers.queue.size()) throw protocol_error("queue answers missing");
    stored_queue_entry& entry = answers.queue[next_answer++];
    if (key_of(entry) != key) throw protocol_error("queue entry does not match its key");
    db.queue.push_back(std::move(entry));
  }
}

}  // namespace

upload_plan plan_upload(const database_summary& device, const learning_database* stored) {
  upload_plan plan;
  const element_index elements = index_elements(stored);
  for (const element_print& wanted : device.elements) {
    const auto held = elements.find(wanted.id);
    const std::uint8_t selector =
        selector_for(wanted, held != elements.end() ? held->second : nullptr);
    if (selector != 0) plan.elements.push_back({wanted.id, selector});
  }
  const queue_index queue = index_queue(stored);
  for (const queue_key& key : device.queue)
    if (!queue.contains(key)) plan.queue.push_back(key);
  plan.categories = !stored || categories_crc(stored->categories) != device.categories_crc;
  return plan;
}

learning_database assemble_upload(const database_summary& device, const learning_database* stored,
                                  const upload_plan& plan, upload_answers answers) {
  learning_database db;
  assemble_elements(device, index_elements(stored), plan, answers, db);
  assemble_queue(device, index_queue(stored), answers, db);
  if (plan.categories) {
    db.categories = std::move(answers.categories);
    if (categories_crc(db.categories) != device.categories_crc)
      throw protocol_error("category table does not match its fingerprint");
  } else {
    db.categories = stored->categories;
  }
  check_categories(db);
  db.user_cases = std::move(answers.user_cases);
  db.weights = answers.weights;
  return db;
}

}  // namespace mnemara::server
