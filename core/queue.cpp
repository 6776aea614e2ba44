// Operations on db.queue_list and db.taken_list.
#include "core/queue.h"

#include <unordered_set>

#include "core/database.h"
#include "core/random.h"
#include "core/removal_generation.h"
#include "core/scheduling.h"
#include "core/strings.h"

namespace mnemara {
namespace {

// A linear walk over any list whose records have next, ctgr, q and a; a match needs all three to
// be equal.
template <typename Record>
bool holds_item(const Record* head, std::string_view q, std::string_view a,
                std::uint16_t category) {
  for (const Record* r = head; r; r = r->next) {
    if (r->ctgr == category && r->q == q && r->a == a) return true;
  }
  return false;
}

}  // namespace

queue_entry* queue_pick(const category_selection* selection, bool random) {
  std::uint32_t count = 0;
  for (const queue_entry* e = db.queue_list; e; e = e->next) {
    if (in_categories(selection, e->ctgr)) ++count;
  }
  if (count == 0) return nullptr;
  // k counts only matching entries. Because && short-circuits, k-- runs only on a match. Example:
  // with 5 matches and random_below giving 2, two matches are skipped and the third is returned.
  auto k = random ? static_cast<std::uint32_t>(random_below(count)) : 0u;
  for (queue_entry* e = db.queue_list; e; e = e->next) {
    if (in_categories(selection, e->ctgr) && k-- == 0) return e;
  }
  return nullptr;
}

element* introduce_from_queue(std::uint16_t grade, queue_entry* entry) {
  return introduce_from_queue(grade, entry, first_interval(grade));
}

element* introduce_from_queue(std::uint16_t grade, queue_entry* entry, std::uint16_t interval) {
  element* e = new_element(grade, entry->q.view(), entry->a.view(), entry->ctgr, interval);
  queue_remove(entry);
  return e;
}

void remember_taken(const queue_entry* entry) {
  // An independent copy, so the queued entry can be freed afterwards. It is linked at the end, so
  // the taken list keeps the order in which items were taken.
  auto* copy = new queue_entry{};
  copy->q = entry->q;
  copy->a = entry->a;
  copy->ctgr = entry->ctgr;
  queue_entry** tail = &db.taken_list;
  while (*tail) tail = &(*tail)->next;
  *tail = copy;
}

void free_taken_list() {
  if (db.taken_list) note_removal();
  // Iterative: the list may be long.
  for (queue_entry* e = db.taken_list; e;) {
    queue_entry* next = e->next;
    delete e;
    e = next;
  }
  db.taken_list = nullptr;
}

queue_entry* queue_add(std::string_view q, std::string_view a, std::uint16_t category) {
  auto* entry = new queue_entry{};
  entry->q = strdup_max(q, max_text_bytes);
  entry->a = strdup_max(a, max_text_bytes);
  entry->ctgr = category;
  // From here entry belongs to queue_append, which may free it, so it is not touched after this
  // call.
  queue_entry* added = queue_append(entry);
  mark_modified();
  return added;
}

queue_entry* queue_append(queue_entry* entry) {
  queue_entry** tail = &db.queue_list;
  for (; *tail; tail = &(*tail)->next) {
    // Compares texts only, not the category, and inspects every entry before linking, so each
    // append walks the whole queue once.
    if ((*tail)->q == entry->q.view() && (*tail)->a == entry->a.view()) {
      delete entry;
      return nullptr;
    }
  }
  entry->next = nullptr;
  *tail = entry;
  ++db.queue_count;
  mark_modified();
  return entry;
}

void queue_append_checked(std::vector<queue_entry*> entries) {
  if (entries.empty()) return;
  // There is no duplicate check here. tail advances to each new entry's next, so the batch keeps
  // its order.
  queue_entry** tail = &db.queue_list;
  while (*tail) tail = &(*tail)->next;
  for (queue_entry* entry : entries) {
    entry->next = nullptr;
    *tail = entry;
    tail = &entry->next;
  }
  db.queue_count += static_cast<std::uint32_t>(entries.size());
  mark_modified();
}

queue_entry* queue_remove(queue_entry* entry) {
  if (!entry) return nullptr;
  for (queue_entry** link = &db.queue_list; *link; link = &(*link)->next) {
    if (*link != entry) continue;
    // next is read before delete, since the entry's memory is gone after it.
    queue_entry* next = entry->next;
    *link = next;
    delete entry;
    note_removal();
    --db.queue_count;
    mark_modified();
    return next;
  }
  return nullptr;
}

std::size_t queue_remove_all(const std::vector<queue_entry*>& entries) {
  // The hash set keeps the walk linear in the queue length, and an entry listed twice collapses
  // into one, so it is never deleted twice.
  const std::unordered_set<const queue_entry*> doomed(entries.begin(), entries.end());
  std::size_t freed = 0;
  for (queue_entry** link = &db.queue_list; *link;) {
    queue_entry* entry = *link;
    if (!doomed.contains(entry)) {
      // link advances only past kept entries; after an unlink it already points at the successor.
      link = &entry->next;
      continue;
    }
    *link = entry->next;
    delete entry;
    ++freed;
  }
  // When nothing was freed, neither the removal note nor the modified mark is set.
  if (freed == 0) return 0;
  note_removal();
  db.queue_count -= static_cast<std::uint32_t>(freed);
  mark_modified();
  return freed;
}

bool is_duplicate_item(std::string_view q, std::string_view a, std::uint16_t category) {
  return holds_item(db.queue_list, q, a, category) || holds_item(db.taken_list, q, a, category) ||
         holds_item(db.element_list, q, a, category);
}

}  // namespace mnemara
