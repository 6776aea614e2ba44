#include "core/database.h"

#include "predict/calendar.h"

namespace mnemara {

database_state db;

std::uint32_t element_count() {
  return db.element_count;
}
std::uint32_t queue_count() {
  return db.queue_count;
}
std::uint32_t total_items() {
  return db.element_count + db.queue_count;
}
std::uint16_t category_count() {
  return static_cast<std::uint16_t>(db.category_table.size());
}

element* first_or_next_element(const element* e) {
  return e ? e->next : db.element_list;
}

void mark_modified() {
  db.last_modified = static_cast<std::uint32_t>(time_now());
}

void erase_memory_after_ll() {
  // Iterative: a recursive free would overflow the stack on a long list.
  for (element* e = db.element_list; e;) {
    element* next = e->next;
    delete e;
    e = next;
  }
  db.element_list = nullptr;
  db.element_count = 0;
  db.insert_cursor = nullptr;
  db.recent_ring.fill(nullptr);
}

void free_queue() {
  for (queue_entry* q = db.queue_list; q;) {
    queue_entry* next = q->next;
    delete q;
    q = next;
  }
  db.queue_list = nullptr;
  db.queue_count = 0;
}

}  // namespace mnemara
