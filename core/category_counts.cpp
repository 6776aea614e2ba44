// Per-category counts for the categories dialog and the category pickers.
#include "calendar/calendar.h"
#include "core/category_tree.h"
#include "core/database.h"
#include "core/today.h"

namespace mnemara {
namespace {

std::size_t count() { return db.category_table.size(); }

std::size_t parent_of(std::size_t c) { return db.category_table[c]->parent; }

bool is_root(std::size_t c) { return parent_of(c) == c || parent_of(c) >= count(); }

}  // namespace

std::vector<std::uint32_t> due_per_category() {
  std::vector<std::uint32_t> due(count());
  const std::uint16_t today = get_today();
  for (element* e = db.element_list; e && e->tm_t_rpt <= today; e = e->next) {
    if (e->ctgr < due.size()) ++due[e->ctgr];
  }
  return due;
}

std::vector<std::uint32_t> elements_per_category() {
  const std::size_t n = count();
  std::vector<std::uint32_t> counts(2 * n);  // totals, then own counts
  auto own = counts.begin() + static_cast<std::ptrdiff_t>(n);
  for (element* e = db.element_list; e; e = e->next) {
    if (e->ctgr < n) ++own[e->ctgr];
  }
  for (std::size_t c = n; c-- > 0;) {
    counts[c] += own[c];
    // Bounded walk: a damaged parent chain cannot loop.
    std::size_t a = c;
    for (std::size_t steps = 0; steps < n && !is_root(a); ++steps) {
      a = parent_of(a);
      counts[a] += own[c];
    }
  }
  return counts;
}

std::vector<category_count_record> category_counts() {
  order_categories();
  const std::size_t n = count();
  std::vector<category_count_record> records(2 * n);  // subtree, then own
  auto subtree = records.begin();
  auto own = records.begin() + static_cast<std::ptrdiff_t>(n);
  for (queue_entry* q = db.queue_list; q; q = q->next) {
    if (q->ctgr < n) ++own[q->ctgr].queued;
  }
  const std::uint16_t today = get_today();
  for (element* e = db.element_list; e; e = e->next) {
    if (e->ctgr >= n) continue;
    ++own[e->ctgr].items;
    if (e->tm_t_rpt <= today) ++subtree[e->ctgr].due;
  }
  // From the highest index down: ordered, every subtree is complete before
  // it is added to its parent.
  for (std::size_t c = n; c-- > 0;) {
    subtree[c].queued += own[c].queued;
    subtree[c].items += own[c].items;
    if (is_root(c)) continue;
    auto& parent = subtree[parent_of(c)];
    parent.due_below += subtree[c].due_below + subtree[c].due;
    parent.subcategories += subtree[c].subcategories + 1;
    parent.queued += subtree[c].queued;
    parent.items += subtree[c].items;
  }
  if (n > 0) own[0].items = 0xFFFFFFFFu;
  return records;
}

}  // namespace mnemara
