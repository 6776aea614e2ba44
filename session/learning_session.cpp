#include "session/learning_session.h"

#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/backups.h"
#include "core/data_dir.h"
#include "core/database.h"
#include "core/element_list.h"
#include "core/files.h"
#include "core/lifecycle.h"
#include "core/queue.h"
#include "core/removal_generation.h"
#include "platform/system_error_text.h"
#include "predict/prediction.h"
#include "session/start_banner.h"
#include "sync/transport.h"

namespace mnemara {
namespace {

// The database is process-wide: a second session would share it unnoticed.
bool session_exists = false;

open_result open_result_of(int lu_init_result) {
  if (lu_init_result & lu_not_accessible) return open_result::not_accessible;
  if (lu_init_result == lu_unreadable) return open_result::damaged;
  if (lu_init_result == lu_created) return open_result::created;
  if (lu_init_result == lu_opened_from_xml) return open_result::opened_from_xml;
  return open_result::opened;
}

}  // namespace

learning_session::learning_session(session_view& view, text_language language)
    : view_(view), language_(language), references_generation_(removal_generation()) {
  assert(!session_exists);
  session_exists = true;
}

learning_session::~learning_session() { session_exists = false; }

bool learning_session::take_lock() {
  lock_ = std::make_unique<platform::file_lock>(data_path("lockfile"));
  locked_elsewhere_ = lock_->status() == platform::file_lock::state::held_elsewhere;
  if (locked_elsewhere_) lock_.reset();
  return !locked_elsewhere_;
}

open_result learning_session::open(const std::string& data_dir, prediction_engine engine) {
  unsaved_mark_.reset();
  unsaved_files_.clear();
  set_data_dir(data_dir.c_str());
  if (!take_lock()) return open_result::not_accessible;
  return open_locked(data_dir, engine);
}

open_result learning_session::open_locked(const std::string& data_dir, prediction_engine engine) {
  const open_result result = open_result_of(lu_init(data_dir.c_str()));
  if (result == open_result::damaged) {
    // lu_init removed the lockfile: nothing holds the directory now.
    lock_.reset();
    const unreadable_database& unreadable = last_unreadable_database();
    damage_ = {mnemara::data_dir(), unreadable.file, unreadable.bin, find_readable_backup()};
    return result;
  }
  if (result == open_result::not_accessible) lock_.reset();
  if (result != open_result::not_accessible && engine == prediction_engine::start) lu_nn_init();
  saving_.start(db.changes);
  return result;
}

open_result learning_session::open_backup(const std::string& directory, const backup_file& backup,
                                          prediction_engine engine) {
  set_data_dir(directory.c_str());
  // Under the lock: nobody else opens the directory half restored.
  if (!take_lock()) return open_result::not_accessible;
  replaced_file_.clear();
  if (restore_backup(backup, &replaced_file_) != 0) {
    remove_lockfile();
    lock_.reset();
    return open_result::damaged;
  }
  return open_locked(directory, engine);
}

void learning_session::start_prediction_engine() {
  if (!ann_initialised()) lu_nn_init();
}

void learning_session::limit_today_load(std::uint32_t limit) {
  if (reduce_today_load(limit) != 0) note_change();
}

void learning_session::use_relearn_day(relearn_day when) {
  set_relearn_day(when);
  // A failure's interval depends on it.
  preview_.clear();
}

int learning_session::read_queue_changes() {
  // A skipped entry is still in the file: no news.
  link_set_aside_entries(true);
  const int added = read_queue_file(data_path("queue.txt"), 0, true);
  link_set_aside_entries(false);
  return added;
}

std::string learning_session::why_not_accessible() const {
  constexpr bilingual_text locked{"another program has it open", "inny program ma ją otwartą"};
  constexpr bilingual_text unknown{"not accessible", "niedostępny"};
  if (locked_elsewhere_) return in_language(locked, language_);
  const std::string lockfile = data_path("lockfile");
  std::FILE* probe = std::fopen(lockfile.c_str(), "wb");
  if (!probe) return system_error_text(errno, language_);
  std::fclose(probe);
  std::remove(lockfile.c_str());
  return in_language(unknown, language_);
}

close_result learning_session::close() {
  end_review();
  net_close();
  const std::string mark_path = sync_mark_path();
  switch (lu_deinit(0)) {
    case 0:
      // Still under this session's lock; a mark that is not written only
      // makes the next import or export ask.
      if (unsaved_mark_) write_sync_mark(mark_path, *unsaved_mark_);
      unsaved_mark_.reset();
      write_unsaved_files();
      undo_.clear();
      lock_.reset();
      return close_result::closed;
    case 1:
      return close_result::was_not_open;
    default:
      return close_result::not_saved;
  }
}

void learning_session::write_when_saved(const std::string& name, std::string bytes) {
  // The full path now: close() writes after the directory is let go.
  unsaved_files_[data_path(name)] = std::move(bytes);
}

const std::string* learning_session::unsaved_file(const std::string& name) const {
  const auto found = unsaved_files_.find(data_path(name));
  return found == unsaved_files_.end() ? nullptr : &found->second;
}

void learning_session::write_unsaved_files() {
  // One not written is only out of date; its readers allow for that.
  for (const auto& [path, bytes] : unsaved_files_) replace_file(path, bytes);
  unsaved_files_.clear();
}

bool learning_session::is_open() const { return db.is_open; }

std::string learning_session::start_banner() const { return mnemara::start_banner(language_); }

std::uint32_t learning_session::left_in_review() const {
  if (!mode_) return 0;
  std::uint32_t left = 0;
  switch (*mode_) {
    case review_mode::scheduled:
      return count_due(0, filter());
    case review_mode::forced:
      // Items graded in this run are set aside, out of the list.
      for (const element* e = db.element_list; e; e = e->next)
        left += in_categories(filter(), e->ctgr);
      return left;
    case review_mode::from_queue:
      for (const queue_entry* q = db.queue_list; q; q = q->next)
        left += in_categories(filter(), q->ctgr);
      return left;
  }
  return left;
}

bool learning_session::references_freed() const {
  return references_generation_ != removal_generation();
}

void learning_session::adopt_own_removals() { references_generation_ = removal_generation(); }

bool learning_session::drop_freed_references() {
  if (!references_freed()) return false;
  references_generation_ = removal_generation();
  // Items set aside by skips are out of every list the sync walks, so they
  // are still ours; the queue grade's undo holds copies only.
  const bool had_current = current_element_ || current_entry_;
  forget_current();
  if (undo_.graded) undo_.clear();
  return had_current;
}

const category_selection* learning_session::filter() const { return filter_ ? &*filter_ : nullptr; }

}  // namespace mnemara
