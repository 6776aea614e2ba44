// What a summary says about a database: per element its id, rp and three
// fingerprints, per queue entry its key, and the categories' fingerprint.
// The device sends one; the server derives one from every stored version.
#pragma once

#include <cstdint>
#include <vector>

#include "server/learning_database.h"
#include "sync/queue_key.h"

namespace mnemara::server {

using mnemara::queue_key;

struct element_print {
  std::uint32_t id = 0;
  std::uint16_t rp = 0;  // only the autosync summary carries it; fields_crc covers it too
  std::uint32_t q_crc = 0;
  std::uint32_t a_crc = 0;
  std::uint32_t fields_crc = 0;
  bool same_content(const element_print& other) const {
    return q_crc == other.q_crc && a_crc == other.a_crc && fields_crc == other.fields_crc;
  }
};

struct database_summary {
  std::vector<element_print> elements;  // the device's list order, or sorted by id
  std::vector<queue_key> queue;         // queue order, or sorted
  std::uint32_t categories_crc = 0;
};

// A stored version as the direction rule sees it.
struct version_summary {
  std::uint32_t time_of_start = 0;
  std::int64_t stored_at = 0;  // server clock
  database_summary summary;    // sorted
};

queue_key key_of(const stored_queue_entry& entry);
element_print print_of(const stored_element& e);

// The summary a device holding this database would send, sorted.
database_summary summarize(const learning_database& db);

// Elements by id, queue keys in key order: the form in which summaries are
// compared. Order on the device carries no meaning the server can restore.
void sort_summary(database_summary& summary);
// Both sorted.
bool same_content(const database_summary& a, const database_summary& b);
// True when an element id occurs twice in a sorted summary.
bool has_duplicate_id(const database_summary& sorted);

// Lookup in a sorted summary.
const element_print* find_print(const database_summary& sorted, std::uint32_t id);

}  // namespace mnemara::server
