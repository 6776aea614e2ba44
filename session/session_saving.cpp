// Saving as you go: the database written while it stays open.
#include <algorithm>

#include "core/database.h"
#include "core/element_list.h"
#include "core/lifecycle.h"
#include "predict/case_store.h"
#include "predict/prediction.h"
#include "session/learning_session.h"
#include "session/sync_mark.h"

namespace mnemara {

bool learning_session::save_due(save_schedule::time now, save_schedule::moment at) {
  if (!db.is_open) return false;
  saving_.observe(db.changes, now);
  return saving_.due(now, at);
}

// Skipped elements are out of the list until the review ends; the file
// must hold them all the same. Linking them changes no count.
void learning_session::link_set_aside_elements(bool linked) {
  const std::uint64_t changes = db.changes;
  const std::uint32_t last_modified = db.last_modified;
  if (linked && !set_aside_elements_.empty()) insert_element(nullptr);
  for (element* e : set_aside_elements_) {
    if (linked)
      insert_element(e);
    else
      unlink_element(e);
  }
  db.changes = changes;
  db.last_modified = last_modified;
}

// The same for skipped queue entries, which queue.txt holds too. Linked
// without the duplicate check of queue_append, which could free one of ours.
void learning_session::link_set_aside_entries(bool linked) {
  if (set_aside_entries_.empty()) return;
  queue_entry** link = &db.queue_list;
  if (linked) {
    while (*link) link = &(*link)->next;
    for (queue_entry* entry : set_aside_entries_) {
      *link = entry;
      link = &entry->next;
    }
    *link = nullptr;
    return;
  }
  // Entries read from queue.txt meanwhile may follow ours.
  while (*link) {
    if (std::find(set_aside_entries_.begin(), set_aside_entries_.end(), *link) !=
        set_aside_entries_.end())
      *link = (*link)->next;
    else
      link = &(*link)->next;
  }
}

bool learning_session::save(save_schedule::time now) {
  if (!db.is_open) return false;
  drop_freed_references();
  read_queue_changes();
  const std::uint64_t changes = db.changes;
  link_set_aside_elements(true);
  link_set_aside_entries(true);
  const bool saved = save_all() == 0;
  link_set_aside_entries(false);
  link_set_aside_elements(false);
  // The engine's files as at close, minus the clean-up of the cases, which
  // would take back what cancelling the last grade may still withdraw.
  if (ann_initialised()) {
    save_weights();
    save_ucases();
  }
  if (saved) {
    saving_.saved(changes);
    // The database on disk matches the server now: the mark may say so.
    if (unsaved_mark_) write_sync_mark(sync_mark_path(), *unsaved_mark_);
    unsaved_mark_.reset();
    write_unsaved_files();
  } else
    saving_.failed(now);
  save_failed_ = !saved;
  return saved;
}

}  // namespace mnemara
