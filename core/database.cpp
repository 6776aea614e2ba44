#include "core/database.h"

#include "calendar/calendar.h"
#include "core/error_log.h"
#include "core/removal_generation.h"

namespace mnemara {
namespace {

// Iterative: a recursive free would overflow the stack on a long list.
template <typename Record>
void delete_list(Record*& head) {
  if (head) note_removal();
  for (Record* r = head; r;) {
    Record* next = r->next;
    delete r;
    r = next;
  }
  head = nullptr;
}

// Before any code can open the database: whoever reaches db gets error.log.
[[maybe_unused]] const bool log_file_source_set =
    (platform::set_log_file_source(error_log_file), true);

}  // namespace

database_state db;

std::uint32_t element_count() { return db.element_count; }
std::uint32_t queue_count() { return db.queue_count; }
std::uint32_t total_items() { return db.element_count + db.queue_count; }
std::uint16_t category_count() { return static_cast<std::uint16_t>(db.category_table.size()); }

element* first_or_next_element(const element* e) { return e ? e->next : db.element_list; }

void mark_modified() {
  note_change();
  db.last_modified = static_cast<std::uint32_t>(time_now());
}

void erase_memory_after_ll() {
  delete_list(db.element_list);
  db.day_index.clear();
  db.element_count = 0;
  db.insert_cursor = nullptr;
  db.recent_ring.fill(nullptr);
}

void free_queue() {
  delete_list(db.queue_list);
  db.queue_count = 0;
}

}  // namespace mnemara
