/*
 * Reduces a database to the fingerprints a device would send and compares such summaries. Elements
 * and queue keys are sorted so that two summaries can be compared item by item and looked up by
 * binary search.
 */
#include "server/database_summary.h"

#include <algorithm>

#include "server/fingerprints.h"

namespace mnemara::server {

queue_key key_of(const stored_queue_entry& entry) {
  // Keys a queue entry by the CRCs of its texts and its raw ctgr.
  return {text_crc(entry.q), text_crc(entry.a), entry.ctgr};
}

element_print print_of(const stored_element& e) {
  return {e.id, e.fields.rp, text_crc(e.q), text_crc(e.a), fields_crc(e.fields)};
}

database_summary summarize(const learning_database& db) {
  database_summary summary;
  summary.elements.reserve(db.elements.size());
  for (const stored_element& e : db.elements) summary.elements.push_back(print_of(e));
  summary.queue.reserve(db.queue.size());
  for (const stored_queue_entry& entry : db.queue) summary.queue.push_back(key_of(entry));
  summary.categories_crc = categories_crc(db.categories);
  // Sorting is part of summarizing, so every summary this returns is already in comparable form.
  sort_summary(summary);
  return summary;
}

void sort_summary(database_summary& summary) {
  // Only the id orders elements, so elements sharing an id keep no set order between them.
  std::ranges::sort(summary.elements, {}, &element_print::id);
  std::ranges::sort(summary.queue);
}

bool same_content(const database_summary& a, const database_summary& b) {
  const auto same_element = [](const element_print& x, const element_print& y) {
    // rp is not compared separately; equal ids and equal fingerprints decide.
    return x.id == y.id && x.same_content(y);
  };
  // Both element lists must have the same length and match in sorted order.
  return a.categories_crc == b.categories_crc && a.queue == b.queue &&
         std::ranges::equal(a.elements, b.elements, same_element);
}

bool has_duplicate_id(const database_summary& sorted) {
  // Relies on sorting: a repeated id shows up as two neighbouring entries.
  return std::ranges::adjacent_find(sorted.elements, {}, &element_print::id) !=
         sorted.elements.end();
}

const element_print* find_print(const database_summary& sorted, std::uint32_t id) {
  const auto at = std::ranges::lower_bound(sorted.elements, id, {}, &element_print::id);
  // The lower bound finds the first element with the id, or nothing when none matches.
  return at != sorted.elements.end() && at->id == id ? &*at : nullptr;
}

}  // namespace mnemara::server
