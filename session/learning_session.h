// The one place a front end (the window, the command-line tool, a terminal
// review) works on the learning database: open and close the data
// directory, the start banner, reviews, new items, and sync commands with
// their questions. Logic stays here, below the views; a view only shows and
// asks.
//
// Threading: the database is process-wide, so there is one session at a
// time, used from the user-interface thread only, and never re-entered:
// not from a view's callback, nor from a sync's wait callback.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/category_tree.h"
#include "core/records.h"  // for the callers too: the text limit, the grade range
#include "core/relearning.h"
#include "core/statistics.h"
#include "platform/bilingual_text.h"
#include "platform/file_lock.h"
#include "predict/forecast.h"  // for the callers: forecast_default_days, forecast_max_days
#include "session/damaged_database.h"
#include "session/grade_preview.h"
#include "session/grade_undo.h"
#include "session/review_choice.h"
#include "session/save_schedule.h"
#include "session/session_view.h"
#include "session/sync_mark.h"
#include "sync/sync_engine.h"
#include "sync/sync_result_text.h"

namespace mnemara {

// damaged: database files exist but none can be read; nothing is open and
// the lock is released (damage() says which file, why, and which backup).
enum class open_result { opened, opened_from_xml, created, not_accessible, damaged };
enum class close_result { closed, was_not_open, not_saved };
// Reviews and sync need the prediction engine; a look at the numbers does not.
enum class prediction_engine { start, leave_closed };

// queued_already: a queue grade's element is gone, but its texts were queued
// again meanwhile; the review goes on with another entry, or has ended.
enum class cancel_result { nothing, review_item_back, added_item_back, queued_already };

// The texts of the item on screen as the front end leaves it: the question,
// and the answer only when it was shown.
struct item_texts {
  std::string question;
  std::optional<std::string> answer;
};

// What the idle screen's buttons depend on.
struct collection_counts {
  std::uint32_t elements = 0;
  std::uint32_t due_today = 0;
  std::uint32_t queued = 0;
};

// A category's colours for the panes: the low three bytes red, green, blue
// from the lowest up; a colour with its top byte 0 is not set.
struct pane_colours {
  std::uint32_t question_background = 0;
  std::uint32_t answer_background = 0;
  std::uint32_t question_text = 0;
  std::uint32_t answer_text = 0;
  bool operator==(const pane_colours&) const = default;
};

// The reviews of the coming days: offset 0 is today, with the overdue ones.
struct review_forecast_days {
  std::uint16_t today = 0;  // today's day number
  std::vector<std::uint32_t> reviews;
  std::vector<std::string> dates;  // "YYYY-MM-DD" of each offset
};

// The network's TestError and the threshold above which it is unhealthy;
// 0 for both while the prediction engine is closed.
struct network_health {
  float test_error = 0;
  float threshold = 0;
};

struct sync_outcome {
  int result = 0;          // a SyncResult, or minus the other database's start
  bool reported = false;   // the view was shown a message about it
  bool cancelled = false;  // the user answered No: nothing was replaced
};

class learning_session {
 public:
  learning_session(session_view& view, text_language language);
  // Leaves the database as it is: only close() saves it, and says whether
  // that worked.
  ~learning_session();
  learning_session(const learning_session&) = delete;
  learning_session& operator=(const learning_session&) = delete;

  // Opens the database of the data directory and locks it: another program
  // holding the directory's lock makes it not_accessible.
  open_result open(const std::string& data_dir, prediction_engine engine);
  // After open() said damaged.
  const damaged_database& damage() const { return damage_; }
  // Puts the backup in elements.bin's place in the data directory (the file
  // it replaces is kept in backups/, replaced_file() names it) and opens the
  // directory; damaged when the backup could not be put in place (errno
  // says why) or does not read after all.
  open_result open_backup(const std::string& data_dir, const backup_file& backup,
                          prediction_engine engine);
  const std::string& replaced_file() const { return replaced_file_; }
  // For a database opened with leave_closed: the window starts the engine
  // once its first screen is up, since loading it takes a moment.
  void start_prediction_engine();
  // Moves due reviews of today to later days until about `limit` remain.
  void limit_today_load(std::uint32_t limit);
  // When failed items come back; process-wide, kept across open and close.
  void use_relearn_day(relearn_day when);
  // Reads the data directory's queue.txt again and queues the items not
  // known yet (nor set aside by the review); the number added.
  int read_queue_changes();
  // Why the directory refused its lockfile, after not_accessible.
  std::string why_not_accessible() const;
  // Ends a review, closes the sync connection, saves everything and frees
  // the database. not_saved: elements.bin was not written, the database
  // stays open.
  close_result close();
  bool is_open() const;

  std::string start_banner() const;
  text_language language() const { return language_; }
  // The idle screen's text: with a message, the message and today's
  // figures; without, the start banner. A prediction engine gone bad
  // replaces either with a pointer to its help page.
  std::string status_text(std::optional<std::string_view> message) const;
  collection_counts counts() const;
  db_statistics statistics() const;
  // `days` is kept within 1..forecast_max_days; nothing while no database
  // is open.
  review_forecast_days forecast(int days) const;
  network_health health() const;
  // The colours of the current item's category; none set without an item.
  pane_colours current_colours() const;
  const std::string& data_directory() const;

  // Reviews. A review has a mode, a category filter (none: every category)
  // and the item on screen. Each step returns whether an item is current
  // afterwards; without one the review has ended.
  bool start_review(review_mode mode, std::optional<category_selection> filter,
                    const review_settings& settings);
  std::optional<review_mode> review() const { return mode_; }
  const element* current_element() const { return references_freed() ? nullptr : current_element_; }
  const queue_entry* current_entry() const { return references_freed() ? nullptr : current_entry_; }
  // What the review has left within its filter, the current item included,
  // for the window's title: due elements, elements not graded in this run
  // (forced), or queue entries.
  std::uint32_t left_in_review() const;
  // g = 0-5: reschedules the current item, or learns the queue entry;
  // `leaving` is written back first (after the entry is remembered as
  // taken, so that queue.txt's copy of it is not queued again).
  bool grade_current(std::uint16_t grade, const item_texts* leaving = nullptr);
  // What each grade would schedule for the current item, or for an item
  // typed outside a review; the grade then schedules what this said, though
  // the network trains in between.
  grade_intervals grade_intervals_now();
  // Another item than the current one, at most seven tries; with
  // mix_categories off, an element that keeps coming back is passed by
  // seven more tries in the next category.
  bool skip_current();
  // Replaces the current item's texts with those the front end leaves it
  // with; the database counts as changed.
  void write_back(const item_texts& leaving);
  // Deletes the current item for good; the caller has asked the user.
  bool delete_current();
  // Puts back the items set aside by skips; the grade can still be cancelled.
  void end_review();
  // The prediction engine learns for at least one pass and until `budget`
  // has passed.
  void train_for(std::chrono::milliseconds budget);

  // Saving as you go (save_schedule.h). The front end reports key presses
  // and asks at its timer's ticks and at its pauses; it repaints before it
  // saves, so a save never stands between a key and its screen.
  void set_save_timing(save_timing timing) { saving_ = save_schedule(timing); }
  void note_input(save_schedule::time now) { saving_.input(now); }
  bool save_due(save_schedule::time now, save_schedule::moment at);
  std::optional<save_schedule::time> next_save_due() const { return saving_.next_due(); }
  // Writes what close() writes and keeps the database open, the items a
  // review set aside in their places. Reads queue.txt first, so that an
  // item typed there since it was last read is not written over. False
  // when elements.bin was not written (tried again a minute later).
  bool save(save_schedule::time now);
  // A file of the open data directory that describes the database as it
  // is now (what an import placed where): written through a temporary
  // right after the database is next saved, so that it never describes
  // what the disk does not hold.
  void write_when_saved(const std::string& name, std::string bytes);
  // What write_when_saved holds for that name until then, none when nothing.
  const std::string* unsaved_file(const std::string& name) const;
  // The last save as you go failed: the work is only in memory.
  bool last_save_failed() const { return saving_.unsaved() && save_failed_; }

  // New items: learnt at once with a first grade, or queued.
  element* add_item(std::string_view question, std::string_view answer, std::uint16_t category,
                    std::uint16_t grade);
  // None when the same texts are queued already.
  queue_entry* add_to_queue(std::string_view question, std::string_view answer,
                            std::uint16_t category);

  // Takes back the last grade, from idle or from the review it was given in.
  // review_item_back: the item is current again, its review running.
  // added_item_back: the added element is gone; its texts are in
  // taken_back_question/answer for the editor.
  bool can_cancel_last_grade() const;
  // Where the last grade was given (none: nothing to cancel), whatever runs now.
  grade_undo::source last_grade_source() const;
  cancel_result cancel_last_grade();
  // Starting to add items forgets the last grade.
  void forget_last_grade() { undo_.clear(); }
  const std::string& taken_back_question() const { return taken_back_question_; }
  const std::string& taken_back_answer() const { return taken_back_answer_; }

  // Sync. The session keeps the account, the server and the wait callback
  // for its runs; set them first. The account is taken by login_account_of
  // (sync/login.h), the one rule for every front end.
  void use_sync_account(std::string_view name, std::string_view key);
  // False for a malformed address, which keeps the one in use.
  bool use_sync_server(std::string_view address);
  // Called while the transport waits (the window keeps painting). It runs
  // inside the sync: it must not touch the database nor call this session.
  void set_sync_wait_callback(std::function<void()> callback);
  // Runs the command from first_mode. The view is asked before an import
  // (SYNC_IMPORT) discards changes made here since the last sync with this
  // server, before an export (SYNC_EXPORT) replaces a version of the server
  // that this data directory never synced, and before either replaces
  // another database; No ends with the cancel message and changes nothing.
  // The final message, when the result has one, goes to the view. Ends a
  // running review first; after a download the last grade cannot be
  // cancelled. A sync that leaves both sides alike is noted in the data
  // directory (session/sync_mark.h).
  sync_outcome run_sync(sync_command command, int first_mode);

  // Records freed outside this session (a sync run, a category deletion)
  // may include the current item or the graded element: drops such pointers
  // (without writing anything back). True when the current item was
  // dropped. Every operation here does it first.
  bool drop_freed_references();

 private:
  bool take_lock();
  open_result open_locked(const std::string& data_dir, prediction_engine engine);
  bool pick_next();
  const void* pick_once(category_rank rank);
  bool pick_other_than(const void* skipped);
  bool references_freed() const;
  // After this session freed records itself, every pointer it kept is valid.
  void adopt_own_removals();
  void set_aside_current();
  void return_set_aside();
  void forget_current();
  void link_set_aside_elements(bool linked);
  void link_set_aside_entries(bool linked);
  void cancel_element_grade();
  cancel_result cancel_queue_grade();
  void cancel_addition();
  std::optional<sync_outcome> confirm_replacing(sync_command command, int first_mode);
  std::optional<std::string> replace_question(sync_command command,
                                              const std::optional<sync_mark>& mark,
                                              const server_state& server) const;
  bool agrees_to_replace(sync_command command, int result);
  bool report(sync_command command, int result);
  std::optional<sync_mark> mark_for_this_server() const;
  const category_selection* filter() const;

  session_view& view_;
  text_language language_;
  std::optional<review_mode> mode_;
  std::optional<category_selection> filter_;
  review_settings settings_;
  element* current_element_ = nullptr;
  queue_entry* current_entry_ = nullptr;
  std::vector<element*> set_aside_elements_;
  std::vector<queue_entry*> set_aside_entries_;
  grade_undo undo_;
  grade_preview preview_;
  // The removal generation under which the pointers above were taken.
  std::uint64_t references_generation_;
  std::string taken_back_question_;
  std::string taken_back_answer_;
  // What every sync run of this session is given.
  sync_request sync_request_;
  // The last sync's mark, written to the data directory when the database
  // is saved.
  std::optional<sync_mark> unsaved_mark_;
  // Files for write_when_saved, by name.
  std::map<std::string, std::string> unsaved_files_;
  void write_unsaved_files();
  // Held from open to close, so that a second program is refused.
  std::unique_ptr<platform::file_lock> lock_;
  bool locked_elsewhere_ = false;
  damaged_database damage_;
  std::string replaced_file_;
  save_schedule saving_;
  bool save_failed_ = false;
};

}  // namespace mnemara
