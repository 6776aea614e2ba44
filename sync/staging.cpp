#include "sync/staging.h"

#include <algorithm>
#include <deque>
#include <utility>

#include "core/category_tree.h"
#include "core/database.h"
#include "core/element_list.h"
#include "core/error_log.h"
#include "core/queue.h"
#include "sync/id_lookup.h"

namespace mnemara {

namespace {

std::deque<pending_change> staged;

// What the applied changes did that needs a check once they all ran.
struct apply_effects {
  bool categories_replaced = false;
  std::uint16_t highest_ctgr = 0;
};

void update_element(element& e, element& record) {
  if (record.q.present()) e.q = std::move(record.q);
  if (record.a.present()) e.a = std::move(record.a);
  e.id = record.id;
  e.tm_t_rpt = record.tm_t_rpt;
  e.stm_t_rpt = record.stm_t_rpt;
  e.ctgr = record.ctgr;
  e.l_ivl = record.l_ivl;
  e.rl_l_ivl = record.rl_l_ivl;
  e.ivl = record.ivl;
  e.rp = record.rp;
  e.gr = record.gr;
  e.sstick = record.sstick;
  e.hstick = record.hstick;
  // Its day may have changed: back into its sorted place.
  if (unlink_element(&e)) insert_element(&e);
}

void apply_element(std::unique_ptr<element> record, apply_effects& effects) {
  if (!record) return;
  effects.highest_ctgr = std::max(effects.highest_ctgr, record->ctgr);
  if (element* e = find_element_by_id(record->id)) {
    update_element(*e, *record);
    return;
  }
  if (!record->q.present()) record->q = std::string_view{};
  if (!record->a.present()) record->a = std::string_view{};
  record->next = nullptr;
  // The download set last_modified to the server's: no new change time.
  add_element(record.release(), change_kind::saved_only);
}

void apply_queue_entry(std::unique_ptr<queue_entry> entry, apply_effects& effects) {
  if (!entry) return;
  effects.highest_ctgr = std::max(effects.highest_ctgr, entry->ctgr);
  queue_append(entry.release());  // frees a duplicate itself
}

void apply_queue_removal(const queue_key& key) {
  // The server names only entries of the summary; a key it made up, or one
  // already removed, matches nothing and is skipped.
  queue_entry* entry = take_queue_entry(key);
  if (!entry) {
    error_log("Warning: apply_staged_changes(): no queue entry for ctgr=%u\n", unsigned{key.ctgr});
    return;
  }
  queue_remove(entry);
}

void apply_categories(std::vector<std::unique_ptr<category>> received, apply_effects& effects) {
  free_categories();
  db.category_table = std::move(received);
  std::erase(db.category_table, nullptr);
  if (db.category_table.size() > max_categories) db.category_table.resize(max_categories);
  std::uint16_t cat_id = 0;
  for (auto& c : db.category_table) c->cat_id = ++cat_id;
  db.last_cat_id = cat_id;
  // The server's tree is not checked on the wire: a parent out of range or a
  // cycle would make tree walks fail, and an empty table breaks every ctgr.
  if (db.category_table.empty()) create_root_category();
  db.categories_ordered = false;
  repair_category_parents();
  effects.categories_replaced = true;
}

void apply_change(pending_change& change, apply_effects& effects) {
  switch (change.type) {
    case 1:
      apply_element(std::move(change.item), effects);
      break;
    case 2:
      apply_queue_entry(std::move(change.entry), effects);
      break;
    case 3:
      netsync_deleteNormalItem(change.id);
      break;
    case 4:
      apply_queue_removal(change.key);
      break;
    case 5:
      apply_categories(std::move(change.categories), effects);
      break;
    default:
      error_log("default case in %s, pc->type=%d\n", "unknown-function", change.type);
      raise_sync_error(staging_unknown_type);
  }
}

// Every ctgr must index the category table.
void move_stray_items_to_category_0() {
  const std::uint16_t count = category_count();
  for (element* e = db.element_list; e; e = e->next) {
    if (e->ctgr >= count) e->ctgr = 0;
  }
  for (queue_entry* q = db.queue_list; q; q = q->next) {
    if (q->ctgr >= count) q->ctgr = 0;
  }
}

}  // namespace

void stage_change(pending_change change) { staged.push_back(std::move(change)); }

std::size_t staged_change_count() { return staged.size(); }

void apply_staged_changes() {
  apply_effects effects;
  while (!staged.empty()) {
    pending_change change = std::move(staged.front());
    staged.pop_front();
    apply_change(change, effects);
  }
  if (effects.categories_replaced || effects.highest_ctgr >= category_count())
    move_stray_items_to_category_0();
}

void discard_staged_changes() {
  staged.clear();
  staged.shrink_to_fit();
}

void netsync_deleteNormalItem(std::uint32_t id) {
  if (!mark_element_deleted(id))
    error_log("netsync_deleteNormalItem(%ld): item not found.\n", static_cast<long>(id));
}

}  // namespace mnemara
