// Reviews, new items and the cancel of the last grade of a learning_session.
#include <algorithm>

#include "core/database.h"
#include "core/element_list.h"
#include "core/queue.h"
#include "core/scheduling.h"
#include "predict/case_store.h"
#include "predict/network.h"
#include "session/item_batch.h"
#include "session/learning_session.h"

namespace mnemara {
namespace {

// Tries a skip makes before it gives up.
constexpr int skip_tries = 7;

// Maps a review mode to the source its grades record; any value outside the three modes gives
// none.
grade_undo::source undo_source(review_mode mode) {
  switch (mode) {
    case review_mode::scheduled:
      return grade_undo::source::scheduled;
    case review_mode::forced:
      return grade_undo::source::forced;
    case review_mode::from_queue:
      return grade_undo::source::from_queue;
  }
  return grade_undo::source::none;
}

// The element a queue grade created: still unreviewed, same category and texts.
element* introduced_element(const grade_undo& undo) {
  // Linear walk of the whole element list; with two equal unreviewed elements in one category, the
  // first in list order is the one returned.
  for (element* e = db.element_list; e; e = e->next) {
    if (e->ctgr == undo.category && e->l_ivl == 0 && e->rl_l_ivl == 0 && e->rp == 0 &&
        e->q == undo.question && e->a == undo.answer)
      return e;
  }
  return nullptr;
}

}  // namespace

// Ends any running review first, so its set-aside items are back in the lists, and clears the undo
// record so a cancel never reaches into an earlier run; false when nothing is there to review.
bool learning_session::start_review(review_mode mode, std::optional<category_selection> filter,
                                    const review_settings& settings) {
  drop_freed_references();
  end_review();
  undo_.clear();
  mode_ = mode;
  filter_ = std::move(filter);
  settings_ = settings;
  return pick_next();
}

// Asks only the lowest category rank; on failure the review ends, so mode_ is reset and grade,
// skip and delete then return false.
bool learning_session::pick_next() {
  if (pick_once(category_rank::lowest)) return true;
  end_review();
  return false;
}

// The pick comes back as an untyped pointer so that callers can compare element and queue entry
// identities alike; null when nothing is left. forget_current also empties the preview.
const void* learning_session::pick_once(category_rank rank) {
  forget_current();
  if (*mode_ == review_mode::from_queue) {
    current_entry_ = next_queue_entry(filter(), settings_);
    return current_entry_;
  }
  current_element_ = next_review_element(*mode_, filter(), settings_, rank);
  return current_element_;
}

// A current queue entry wins over an element; an absent answer in leaving keeps the item's answer
// as it is.
void learning_session::write_back(const item_texts& leaving) {
  drop_freed_references();
  text* question = current_element_ ? &current_element_->q : nullptr;
  text* answer = current_element_ ? &current_element_->a : nullptr;
  if (current_entry_) {
    question = &current_entry_->q;
    answer = &current_entry_->a;
  }
  if (!question) return;
  mark_modified();
  *question = leaving.question;
  if (leaving.answer) *answer = *leaving.answer;
}

// Order matters: the typed texts are written back before the undo record copies them, so a cancel
// restores the edited texts.
bool learning_session::grade_current(std::uint16_t grade, const item_texts* leaving) {
  drop_freed_references();
  if (!mode_ || (!current_element_ && !current_entry_)) return false;
  if (current_entry_) remember_taken(current_entry_);
  if (leaving) write_back(*leaving);
  undo_.clear();
  undo_.from = undo_source(*mode_);
  if (current_entry_) {
    // These texts and category are what cancel_queue_grade later matches to find the element this
    // grade creates.
    undo_.question = current_entry_->q.view();
    undo_.answer = current_entry_->a.view();
    undo_.category = current_entry_->ctgr;
    // Applies the plan the preview computed for this grade when it has one; otherwise the grade
    // computes its own.
    if (const auto planned = preview_.planned_new(current_entry_, grade))
      introduce_from_queue(grade, current_entry_, *planned);
    else
      introduce_from_queue(grade, current_entry_);
    adopt_own_removals();
  } else {
    // The full copy of the element before grading is what restore_schedule puts back on a cancel.
    undo_.graded = current_element_;
    undo_.before = *current_element_;
    if (const auto planned = preview_.planned(*current_element_, grade))
      grade_element(current_element_, grade, *planned);
    else
      grade_element(current_element_, grade);
    // A forced review shows each item once: graded, it waits out the run.
    if (*mode_ == review_mode::forced) set_aside_current();
  }
  // True when a next item is current; false means the review has ended.
  return pick_next();
}

// With skip_for_session the item leaves the lists, so skipped becomes null and any pick counts;
// otherwise a pick must differ from it.
bool learning_session::skip_current() {
  drop_freed_references();
  if (!mode_ || (!current_element_ && !current_entry_)) return false;
  const void* skipped = current_element_ ? static_cast<const void*>(current_element_)
                                         : static_cast<const void*>(current_entry_);
  if (settings_.skip_for_session) {
    set_aside_current();
    skipped = nullptr;
  }
  return pick_other_than(skipped);
}

// Only the last try's result decides the fallback: when it found nothing, the review ends at once
// instead of trying the second lowest rank.
bool learning_session::pick_other_than(const void* skipped) {
  const void* picked = nullptr;
  for (int attempt = 0; attempt < skip_tries; ++attempt) {
    picked = pick_once(category_rank::lowest);
    if (picked && picked != skipped) return true;
  }
  // An unmixed review keeps offering the lowest category; the skipped
  // element may be its only one.
  if (picked && !settings_.mix_categories && *mode_ != review_mode::from_queue) {
    for (int attempt = 0; attempt < skip_tries; ++attempt) {
      picked = pick_once(category_rank::second_lowest);
      if (picked && picked != skipped) return true;
    }
  }
  // Also clears a current item that was the skipped one picked again.
  end_review();
  return false;
}

// Out of the lists until the review ends. A queue entry cannot leave its
// list without being freed, so a copy waits in its place.
void learning_session::set_aside_current() {
  // An element is unlinked and kept whole; a queue entry is copied with its texts and category
  // only, then removed.
  if (current_element_) {
    set_aside_elements_.push_back(unlink_element(current_element_));
  } else {
    auto* copy = new queue_entry{};
    copy->q = current_entry_->q;
    copy->a = current_entry_->a;
    copy->ctgr = current_entry_->ctgr;
    set_aside_entries_.push_back(copy);
    queue_remove(current_entry_);
    adopt_own_removals();
  }
  forget_current();
}

// Queue entries come back through queue_append in the order they were set aside.
void learning_session::return_set_aside() {
  if (!set_aside_elements_.empty()) insert_element(nullptr);
  for (element* e : set_aside_elements_) insert_element(e);
  for (queue_entry* entry : set_aside_entries_) queue_append(entry);
  set_aside_elements_.clear();
  set_aside_entries_.clear();
}

bool learning_session::delete_current() {
  drop_freed_references();
  if (!mode_ || (!current_element_ && !current_entry_)) return false;
  if (current_entry_) {
    queue_remove(current_entry_);
  } else {
    // The record is cleared when it points at this element, so no cancel can later reach the
    // deleted element.
    if (undo_.graded == current_element_) undo_.clear();
    delete_element(current_element_);
  }
  adopt_own_removals();
  forget_current();
  return pick_next();
}

void learning_session::forget_current() {
  current_element_ = nullptr;
  current_entry_ = nullptr;
  preview_.clear();
}

// With no element, the entry may be null: that is the case of an item being typed, as add_item
// also asks planned_new with null.
grade_intervals learning_session::grade_intervals_now() {
  drop_freed_references();
  if (current_element_) return preview_.of_element(*current_element_);
  return preview_.of_new_item(current_entry_);
}

// Called by start_review too, so an earlier run's set-aside items always return before a new run
// begins.
void learning_session::end_review() {
  forget_current();
  return_set_aside();
  mode_.reset();
}

// A do-while: at least one training pass runs even with a zero budget, and the last pass may run
// past the budget.
void learning_session::train_for(std::chrono::milliseconds budget) {
  const auto start = std::chrono::steady_clock::now();
  do {
    ann_train_pass();
  } while (std::chrono::steady_clock::now() - start < budget);
}

element* learning_session::add_item(std::string_view question, std::string_view answer,
                                    std::uint16_t category, std::uint16_t grade) {
  drop_freed_references();
  // The category passes through existing_category before both the plan and the new element use it.
  category = existing_category(category);
  const auto planned = preview_.planned_new(nullptr, grade);
  element* e = planned ? new_element(grade, question, answer, category, *planned)
                       : new_element(grade, question, answer, category);
  preview_.clear();
  undo_.clear();
  // The added element is recorded so that a cancel deletes it again.
  undo_.from = grade_undo::source::added;
  undo_.graded = e;
  return e;
}

queue_entry* learning_session::add_to_queue(std::string_view question, std::string_view answer,
                                            std::uint16_t category) {
  return queue_add(question, answer, existing_category(category));
}

// Outside a review any recorded grade can be cancelled; inside one, only a grade from the running
// mode, so an addition never can, since undo_source never gives added.
bool learning_session::can_cancel_last_grade() const {
  const grade_undo::source from = last_grade_source();
  if (from == grade_undo::source::none) return false;
  if (!mode_) return true;
  return from == undo_source(*mode_);
}

grade_undo::source learning_session::last_grade_source() const {
  // An element pointer is not trusted once references_freed reports true.
  if (undo_.graded && references_freed()) return grade_undo::source::none;
  return undo_.from;
}

cancel_result learning_session::cancel_last_grade() {
  drop_freed_references();
  if (!can_cancel_last_grade()) return cancel_result::nothing;
  cancel_result result = cancel_result::review_item_back;
  switch (undo_.from) {
    case grade_undo::source::scheduled:
    case grade_undo::source::forced:
      cancel_element_grade();
      break;
    case grade_undo::source::from_queue:
      // Only this case can fail here; the record is then left as it was.
      result = cancel_queue_grade();
      if (result == cancel_result::nothing) return result;
      break;
    case grade_undo::source::added:
      cancel_addition();
      result = cancel_result::added_item_back;
      break;
    case grade_undo::source::none:
      return cancel_result::nothing;
  }
  undo_.clear();
  // Runs after every cancel that succeeded, whatever its source.
  withdraw_last_ucase();
  return result;
}

void learning_session::cancel_element_grade() {
  element* e = undo_.graded;
  // Skipped for the session since: the restore links it in again.
  std::erase(set_aside_elements_, e);
  // Puts the review back in the grade's own mode, so a cancel made after a review ended resumes
  // one.
  mode_ = undo_.from == grade_undo::source::forced ? review_mode::forced : review_mode::scheduled;
  forget_current();
  current_element_ = restore_schedule(e, undo_.before);
}

// The element the grade made goes back to the queue; the record stays valid
// when it cannot be found.
cancel_result learning_session::cancel_queue_grade() {
  element* introduced = introduced_element(undo_);
  if (!introduced) return cancel_result::nothing;
  mode_ = review_mode::from_queue;
  forget_current();
  current_entry_ = queue_add(introduced->q.view(), introduced->a.view(), introduced->ctgr);
  delete_element(introduced);
  adopt_own_removals();
  // Refused as queued already: the review goes on with what is there.
  if (current_entry_) return cancel_result::review_item_back;
  // The result is queued_already whether or not pick_next finds anything.
  pick_next();
  return cancel_result::queued_already;
}

void learning_session::cancel_addition() {
  // The texts are copied before delete_element, after which the recorded pointer must not be read.
  taken_back_question_ = undo_.graded->q.view();
  taken_back_answer_ = undo_.graded->a.view();
  delete_element(undo_.graded);
  adopt_own_removals();
}

}  // namespace mnemara
