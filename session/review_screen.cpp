/*
 * Runs the review screen between learning_session and review_screen_view, keeping a state (Idle, a
 * review mode or Adding), the shown and enabled flags of the buttons, the block timers and two
 * pane_buffers for the question and the answer. The mode buttons start a review or the adding of
 * items; OK reveals the answer (a long press gives a hint), a grade goes to the session and on to
 * the next question, and skip, delete and cancelling the last grade change the item in between.
 * Each pane keeps the stored text split into raw text, media tags and display text; a focused pane
 * can show raw text, and its edits are read back before the item is written back, graded or left.
 * The block timers keep freshly shown buttons disabled for a while, and their firing enables and
 * focuses them.
 */
#include "session/review_screen.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "core/records.h"
#include "session/category_editor.h"
#include "session/formatted.h"
#include "session/line_feeds.h"
#include "session/review_messages.h"
#include "session/short_path.h"

namespace mnemara {
namespace {

// The title while idle; a running review shows the count of items left after it.
constexpr std::string_view idle_title = "Mnemara";
// Its presence in a media buffer tells that an image tag was taken out of the text.
constexpr std::string_view image_open_tag = "<img>";
// The folder line of the idle status fits a narrow window's pane.
constexpr std::size_t folder_line_limit = 48;

// Training after each new screen: more while the machine is plugged in.
constexpr std::chrono::milliseconds training_on_external_power{250};
constexpr std::chrono::milliseconds training_on_battery{100};

// The order must match mode_index: modes_enabled_ is indexed by it, and
// enable_mode_buttons_by_counts pairs mode_controls[i] with modes_enabled_[i].
constexpr std::array mode_controls{screen_control::scheduled_button, screen_control::add_button,
                                   screen_control::queue_button, screen_control::forced_button};
enum mode_index { scheduled_index, add_index, queue_index, forced_index };

// Each block_timer value serves as an index into timer_running_.
std::size_t timer_index(block_timer which) { return static_cast<std::size_t>(which); }

// OK's keys in last_step_key_; the grade keys are their digits.
constexpr int ok_key_id = -1;

// The Idle fallback is reached only for a value outside the enumerators.
ScreenState state_of(review_mode mode) {
  switch (mode) {
    case review_mode::scheduled:
      return ScreenState::Scheduled;
    case review_mode::forced:
      return ScreenState::Forced;
    case review_mode::from_queue:
      return ScreenState::FromQueue;
  }
  return ScreenState::Idle;
}

mode_index index_of(review_mode mode) {
  switch (mode) {
    case review_mode::scheduled:
      return scheduled_index;
    case review_mode::forced:
      return forced_index;
    case review_mode::from_queue:
      return queue_index;
  }
  return scheduled_index;
}

// No source means no grade to take back; cancel_last_grade then does nothing.
std::optional<ScreenState> state_of(grade_undo::source source) {
  switch (source) {
    case grade_undo::source::scheduled:
      return ScreenState::Scheduled;
    case grade_undo::source::forced:
      return ScreenState::Forced;
    case grade_undo::source::from_queue:
      return ScreenState::FromQueue;
    case grade_undo::source::added:
      return ScreenState::Adding;
    case grade_undo::source::none:
      break;
  }
  return std::nullopt;
}

}  // namespace

relearn_day relearn_day_of(const settings& s) {
  // Only a setting of 1 gives tomorrow; 0 and any other value give today.
  return s.relearn == 1 ? relearn_day::tomorrow : relearn_day::today;
}

// Any nonzero flag counts as on, while skip_for_session needs skipmode to be exactly 1;
// blockbuttons is read as milliseconds.
review_screen_settings review_screen_settings_of(const settings& s) {
  review_screen_settings out;
  out.review.mix_categories = s.mixreviewsfromdifcats != 0;
  out.review.random_pick = s.randompick != 0;
  out.review.skip_for_session = s.skipmode == 1;
  out.block_buttons = std::chrono::milliseconds(s.blockbuttons);
  out.auto_open_images = s.autoopenimages != 0;
  out.edit_mode = s.editmode != 0;
  out.relearn = relearn_day_of(s);
  return out;
}

review_screen_environment system_environment() {
  // The steady clock cannot go back, so saves and key acceptance timed by it are not upset by a
  // change of the wall clock.
  return {[] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now().time_since_epoch());
          },
          [] { return platform::read_power_source(); }};
}

review_screen::review_screen(learning_session& session, review_screen_view& view,
                             const review_screen_settings& settings,
                             review_screen_environment environment)
    : session_(session),
      view_(view),
      settings_(settings),
      environment_(std::move(environment)),
      keys_(environment_.now) {
  // The session's relearn day follows the settings from the start; use_settings passes later
  // changes on.
  session_.use_relearn_day(settings_.relearn);
}

// The first screen: the start banner in the question pane, no answer pane, and the mode buttons
// enabled at once by the counts, with no block delay.
void review_screen::show_start() {
  set_pane(pane::question, idle_text(session_.start_banner()));
  view_.set_visible(screen_control::answer_pane, false);
  set_skip_stop(false);
  show_title(std::string(idle_title));
  show_mode_buttons(false);
  view_.layout();
}

// --- Starting ---------------------------------------------------------------

void review_screen::start_review(review_mode mode, bool long_press) {
  // A disabled or hidden button gives no command.
  if (state_ != ScreenState::Idle || !modes_enabled_[index_of(mode)]) return;
  // A queue review with nothing queued is ignored without any message.
  if (mode == review_mode::from_queue && session_.counts().queued == 0) return;
  // The state changes before any button is shown, since show_ok_button enables OK at once only
  // while Adding.
  state_ = state_of(mode);
  session_.forget_last_grade();
  // A short press reviews every category; only a long press sets a filter.
  filter_.reset();
  if (long_press) {
    category_choice choice = view_.choose_review_categories();
    // A cancelled choice returns to idle with the status redrawn and the mode buttons shown again
    // behind the block delay.
    if (choice.cancelled) {
      state_ = ScreenState::Idle;
      show_status(std::nullopt);
      show_mode_buttons(true);
      return;
    }
    view_.layout();
    filter_ = std::move(choice.filter);
  }
  // When the session finds nothing to review, the screen stays idle; after a long press the status
  // is redrawn, and for the queue the mode buttons too.
  if (!session_.start_review(mode, filter_, settings_.review)) {
    state_ = ScreenState::Idle;
    if (long_press) {
      show_status(std::nullopt);
      if (mode == review_mode::from_queue) show_mode_buttons(true);
    }
    return;
  }
  set_review_title();
  hide_mode_buttons();
  // OK starts disabled behind its block timer, since the state is no longer Idle or Adding.
  show_ok_button();
  view_.set_menu_button_enabled(menu_button::skip, true);
  view_.set_visible(screen_control::answer_pane, true);
  show_question();
  view_.layout();
}

void review_screen::start_adding(bool long_press) {
  if (state_ != ScreenState::Idle) return;
  state_ = ScreenState::Adding;
  session_.forget_last_grade();
  // A long press adds to the queue (the OK button) instead of learning at
  // once with a grade.
  add_to_queue_ = long_press;
  const std::optional<std::uint16_t> category = view_.choose_new_item_category();
  // No category chosen: back to idle as if nothing was pressed, with the mode buttons behind the
  // delay.
  if (!category) {
    state_ = ScreenState::Idle;
    show_status(std::nullopt);
    show_mode_buttons(true);
    return;
  }
  new_item_category_ = *category;
  // The placeholders name new_item_category_, so it must be set first.
  show_placeholders();
  view_.layout();
  hide_mode_buttons();
  if (add_to_queue_)
    show_ok_button();
  else
    show_grade_buttons();
  view_.set_visible(screen_control::answer_pane, true);
  question_.clear();
  answer_.clear();
  set_pane(pane::question, "");
  set_pane(pane::answer, "");
  view_.focus(screen_control::question_pane);
  view_.layout();
}

// --- Question, answer, hint -------------------------------------------------

void review_screen::fill_pane(pane which, pane_buffers& buffers, std::string_view stored,
                              bool with_marker) {
  // extract_media shortens raw in place, so raw ends as the text without its media tags. For
  // example "cat<img>c.png</img>" leaves raw "cat", media "<img>c.png</img>" and display "cat
  // <img>".
  buffers.raw = std::string(stored);
  pane_media media = extract_media(buffers.raw, session_.data_directory());
  buffers.media = std::move(media.tags);
  // Each sound of the text is played as soon as the text is shown, in order.
  for (const std::string& sound : media.sounds) view_.play_sound(sound);
  buffers.display = strip_markup(buffers.raw);
  // The marker is added only when asked for and only when an image tag was actually taken out.
  if (with_marker && buffers.media.find(image_open_tag) != std::string::npos)
    buffers.display += image_marker;
  show_buffers(which);
}

void review_screen::set_pane(pane which, std::string_view text) {
  // The pane holds a cut copy; the buffers keep the whole text.
  view_.set_pane_text(which, with_line_feeds(pane_text(text)));
}

void review_screen::show_question() {
  // An element is preferred over a queue entry; with neither, the panes stay as they are.
  const element* e = session_.current_element();
  const queue_entry* entry = session_.current_entry();
  if (!e && !entry) return;
  fill_pane(pane::question, question_, e ? e->q.view() : entry->q.view(), true);
  // A cleared answer buffer makes answer_shown false and keeps leaving_texts from writing the
  // answer back.
  answer_.clear();
  set_pane(pane::answer, "");
  prefetch_answer_pictures(e ? e->a.view() : entry->a.view());
}

void review_screen::prefetch_answer_pictures(std::string_view answer) {
  if (!view_.shows_pictures()) return;
  // A copy, because extract_media shortens its text in place; only the image list is used, so no
  // sound plays here.
  std::string text(answer);
  view_.prefetch_pictures(extract_media(text, session_.data_directory()).images);
}

void review_screen::show_item_answer() {
  const element* e = session_.current_element();
  const queue_entry* entry = session_.current_entry();
  if (!e && !entry) return;
  fill_pane(pane::answer, answer_, e ? e->a.view() : entry->a.view(), true);
}

// OK is hidden before the grade buttons are shown; in a review they start disabled behind their
// block timer.
void review_screen::reveal_answer(bool train_after) {
  hide_ok_button();
  show_grade_buttons();
  show_item_answer();
  // Opens the first openable image of the answer's media.
  if (settings_.auto_open_images) open_first_image(answer_);
  if (train_after) request_training();
  view_.layout();
}

void review_screen::show_hint() {
  const element* e = session_.current_element();
  const queue_entry* entry = session_.current_entry();
  if (!e && !entry) return;
  // The hint uses a buffer of its own, so answer_ stays as it was for leaving_texts.
  pane_buffers hint;
  hint.raw = std::string(e ? e->a.view() : entry->a.view());
  pane_media media = extract_media(hint.raw, session_.data_directory());
  for (const std::string& sound : media.sounds) view_.play_sound(sound);
  const std::string shown = strip_markup(hint.raw);
  // Each press reveals one more byte of the display text; grade and go_idle set the length back to
  // zero.
  ++hint_length_;
  // Once the length reaches the display text, the full answer is revealed. For "ab": press 1 shows
  // "a", press 2 reveals. For "żx", where ż takes two bytes: press 1 shows nothing, press 2 shows
  // "ż", press 3 reveals.
  if (hint_length_ >= shown.size()) {
    reveal_answer(true);
    return;
  }
  // A letter shows only once all its bytes are revealed.
  set_pane(pane::answer, cut_at_character(shown, hint_length_));
  // Still counts as not shown: nothing of it is written back.
  answer_.clear();
}

void review_screen::ok_key() {
  // A key press ends a running OK block early, unless this same key made the last step, so holding
  // or repeating the key that just acted cannot skip the delay.
  end_block_for_key(block_timer::ok, ok_key_id);
  // Read before press_ok, which hides or refreshes OK and so can change the flag.
  const bool acts = ok_enabled_;
  press_ok(false);
  if (acts) last_step_key_ = ok_key_id;
}

void review_screen::grade_key(int grade) {
  // Keys outside 0..highest_grade are ignored before they can touch the timers.
  if (grade < 0 || grade > highest_grade) return;
  end_block_for_key(block_timer::grades, grade);
  const bool acts = grades_enabled_;
  this->grade(grade);
  if (acts) last_step_key_ = grade;
}

void review_screen::end_block_for_key(block_timer which, int key) {
  // Nothing to end when the timer is not running; the same key as the last step has to wait for
  // the timer.
  if (!timer_running_[timer_index(which)] || last_step_key_ == key) return;
  stop_block(which);
  on_timer_fired(which);
}

void review_screen::press_ok(bool long_press) {
  if (!ok_enabled_) return;
  // The next key of any kind may end a block again.
  last_step_key_.reset();
  if (in_review()) {
    if (long_press)
      show_hint();
    else
      reveal_answer(true);
    return;
  }
  // Outside a review OK is shown only while Adding, where it queues the typed item instead of
  // grading it.
  add_typed_item(std::nullopt);
}

void review_screen::open_first_image(const pane_buffers& buffers) {
  if (std::optional<std::string> file = first_image(buffers.media, session_.data_directory()))
    view_.open_image(*file);
}

void review_screen::request_training() {
  // The view trains after painting, with a larger budget on external power than on battery.
  view_.train_after_paint(environment_.power() == platform::power_source::external
                              ? training_on_external_power
                              : training_on_battery);
}

// The new screen is painted and read: the moment for a save that is due,
// which then takes its time from the training's.
void review_screen::train(std::chrono::milliseconds budget) {
  const std::chrono::milliseconds start = environment_.now();
  // A save is made only when the session says one is due at a pause.
  if (session_.save_due(start, save_schedule::moment::pause)) {
    session_.save(start);
    // The save's time comes out of the budget; min keeps it from going below zero, so 250 ms with
    // a 300 ms save leaves 0 ms of training.
    budget -= std::min(budget, environment_.now() - start);
  }
  session_.train_for(budget);
}

// --- Grade, skip, delete ----------------------------------------------------

void review_screen::grade(int grade) {
  // Guards a call that bypasses grade_key as well: disabled grade buttons and out-of-range grades
  // do nothing.
  if (!grades_enabled_ || grade < 0 || grade > highest_grade) return;
  last_step_key_.reset();
  hint_length_ = 0;
  if (in_review()) {
    grade_review(grade);
    view_.layout();
  } else if (state_ == ScreenState::Adding) {
    add_typed_item(grade);
  }
}

void review_screen::grade_review(int grade) {
  // Edits still in a raw pane are read back first, so the texts sent with the grade include them.
  take_pane_edits();
  const item_texts leaving = leaving_texts();
  // False means no item is left; the message depends on the mode, and default covers the queue
  // review.
  if (!session_.grade_current(static_cast<std::uint16_t>(grade), &leaving)) {
    switch (state_) {
      case ScreenState::Scheduled:
        return review_ended(review_text::no_more_scheduled_graded);
      case ScreenState::Forced:
        return review_ended(review_text::no_more_forced_graded);
      default:
        return review_ended(queue_end_message());
    }
  }
  show_next_question(true);
}

const bilingual_text& review_screen::queue_end_message() const {
  // A selection of one category ends with -1 in its second place, as one_category builds it; any
  // other filter names several.
  if (!filter_) return review_text::no_more_queue_graded;
  if (filter_->size() >= 2 && (*filter_)[1] == -1) return review_text::no_more_queue_in_category;
  return review_text::no_more_queue_in_categories;
}

void review_screen::show_next_question(bool train_after) {
  // The question comes first, then OK replaces the grade buttons with its block timer running.
  show_question();
  hide_grade_buttons();
  show_ok_button();
  set_review_title();
  if (settings_.auto_open_images) open_first_image(question_);
  if (train_after) request_training();
}

void review_screen::skip() {
  // Nothing happens outside a review or with no current item.
  if (!in_review() || (!session_.current_element() && !session_.current_entry())) return;
  take_pane_edits();
  // The item's edits are written back before it is set aside.
  session_.write_back(leaving_texts());
  if (!session_.skip_current()) {
    switch (state_) {
      case ScreenState::Scheduled:
        review_ended(review_text::skipped_items_wait);
        break;
      case ScreenState::Forced:
        review_ended(review_text::no_more_forced_skipped);
        break;
      default:
        review_ended(review_text::no_more_queue);
        break;
    }
    return;
  }
  show_question();
  hide_grade_buttons();
  show_ok_button();
  // Set aside for the session, the item no longer counts as left.
  if (settings_.review.skip_for_session) set_review_title();
  view_.layout();
}

void review_screen::request_delete(delete_origin origin) {
  if (!in_review()) return;
  // When the session reports dropped references, the screen goes idle without asking.
  if (session_.drop_freed_references()) return go_idle(std::nullopt);
  const bilingual_text* caption = &review_text::delete_caption;
  const bilingual_text* question = &review_text::delete_visible;
  // The key keeps both default texts; the menus change the caption, the question or both.
  switch (origin) {
    case delete_origin::edit_menu:
      caption = &review_text::delete_caption_menu;
      break;
    case delete_origin::key:
      break;
    case delete_origin::question_pane_menu:
      question = &review_text::delete_selected;
      break;
    case delete_origin::answer_pane_menu:
      caption = &review_text::delete_caption_menu;
      question = &review_text::delete_visible_answer_pane;
      break;
  }
  if (view_.ask_yes_no(text(*caption), text(*question))) delete_current();
}

void review_screen::delete_current() {
  // The item is not written back: it is about to go.
  const bool more = session_.delete_current();
  if (!more) {
    // Only a queue review has its own message; every other mode gets the scheduled one.
    review_ended(state_ == ScreenState::FromQueue ? review_text::no_more_queue
                                                  : review_text::no_more_scheduled_deleted);
    return;
  }
  // No training after a deletion.
  show_next_question(false);
  view_.layout();
}

void review_screen::review_ended(const bilingual_text& message) { go_idle(text(message)); }

// --- Cancel last grade ------------------------------------------------------

void review_screen::cancel_last_grade() {
  // Dropped references end a running review before anything is taken back.
  if (session_.drop_freed_references() && in_review()) go_idle(std::nullopt);
  const std::optional<ScreenState> stored = state_of(session_.last_grade_source());
  // A grade is taken back only from idle or from the same kind of screen it was given in.
  if (!stored || (state_ != ScreenState::Idle && state_ != *stored)) return;
  // The item taken back replaces whatever was typed since.
  if (!typed_item_kept()) return;
  const cancel_result result = session_.cancel_last_grade();
  switch (result) {
    case cancel_result::nothing:
      return;
    case cancel_result::added_item_back:
      // An added item comes back into the adding panes; a review item comes back into its review.
      return cancel_addition();
    case cancel_result::review_item_back:
    case cancel_result::queued_already:
      return cancel_review_grade(*stored, result);
  }
}

void review_screen::cancel_review_grade(ScreenState stored, cancel_result result) {
  const bool from_idle = state_ == ScreenState::Idle;
  // Nothing is shown again for this item; only the next queue entry, if there is one.
  if (result == cancel_result::queued_already) {
    // The item is in the queue already: the review goes on with whatever
    // entry comes next, as a new question.
    if (!session_.current_entry()) {
      // No entry left: a running review ends, while from idle nothing changes.
      if (!from_idle) review_ended(review_text::no_more_queue_graded);
      return;
    }
    // From idle the review screen's controls come back in the mode the grade was given in.
    if (from_idle) {
      state_ = stored;
      hide_mode_buttons();
      view_.set_menu_button_enabled(menu_button::skip, true);
      view_.set_visible(screen_control::answer_pane, true);
    }
    show_next_question(false);
    view_.layout();
    return;
  }
  if (from_idle) {
    state_ = stored;
    hide_mode_buttons();
    if (stored != ScreenState::FromQueue) show_ok_button();
    view_.set_menu_button_enabled(menu_button::skip, true);
    view_.set_visible(screen_control::answer_pane, true);
  }
  // The item taken back counts as left again.
  set_review_title();
  show_question();
  // Back with its answer, ready for a new grade; no training for a cancel.
  reveal_answer(false);
}

// From idle the adding screen comes back with grade buttons, enabled at once because the state is
// Adding.
void review_screen::cancel_addition() {
  if (state_ == ScreenState::Idle) {
    state_ = ScreenState::Adding;
    show_placeholders();
    hide_mode_buttons();
    show_grade_buttons();
    view_.set_visible(screen_control::answer_pane, true);
  }
  // As stored: the editor shows formatting and media tags.
  question_.clear();
  answer_.clear();
  // Both buffers hold only raw text, so the panes show the stored text with its tags.
  question_.raw = session_.taken_back_question();
  answer_.raw = session_.taken_back_answer();
  set_pane(pane::question, question_.raw);
  set_pane(pane::answer, answer_.raw);
  view_.focus(screen_control::question_pane);
  view_.layout();
}

// --- Idle ---------------------------------------------------------------------

void review_screen::stop() {
  // Idle has nothing to stop, and a typed item the user keeps stops nothing.
  if (state_ == ScreenState::Idle || !typed_item_kept()) return;
  go_idle(std::nullopt);
}

bool review_screen::leave_for_command() {
  // Returns false, leaving the screen as it is, when the user keeps a typed item.
  if (!typed_item_kept()) return false;
  go_idle(std::nullopt);
  return true;
}

// False when a new item is being typed and the user wants to keep it.
bool review_screen::typed_item_kept() {
  if (state_ != ScreenState::Adding) return true;
  // Only space, tab, line feed and carriage return count as blank.
  const auto blank = [](const std::string& text) {
    return text.find_first_not_of(" \t\n\r") == std::string::npos;
  };
  if (blank(view_.pane_text(pane::question)) && blank(view_.pane_text(pane::answer))) return true;
  // A yes means discard the item; the dialog's default is no.
  return view_.ask_yes_no_default_no(text(review_text::discard_caption),
                                     text(review_text::discard_question));
}

void review_screen::go_idle(std::optional<std::string_view> message) {
  // Called while the state still names a review, so the current item's edits are written back
  // before the state changes.
  leave_current();
  state_ = ScreenState::Idle;
  hint_length_ = 0;
  hide_ok_button();
  hide_grade_buttons();
  session_.end_review();
  question_.clear();
  answer_.clear();
  show_status(message);
  view_.set_placeholders("", "");
  view_.set_visible(screen_control::answer_pane, false);
  set_skip_stop(false);
  // The mode buttons come back behind the block delay, even when it is zero.
  show_mode_buttons(true);
  show_title(std::string(idle_title));
  view_.layout();
}

void review_screen::show_status(std::optional<std::string_view> message) {
  set_pane(pane::question, idle_text(session_.status_text(message)));
}

// An empty collection adds the view's first steps text, when there is one; a data directory adds a
// folder line, shortened to 48 characters with the home folder taken into account.
std::string review_screen::idle_text(std::string status) const {
  const collection_counts counts = session_.counts();
  if (counts.elements == 0 && counts.queued == 0) {
    if (const std::string steps = view_.first_steps(); !steps.empty())
      status += "\n\n" + steps + "\n";
  }
  const std::string& folder = session_.data_directory();
  if (folder.empty()) return status;
  // An unset HOME passes an empty home folder.
  const char* home = std::getenv("HOME");
  return status + "\n" +
         formatted(text(review_text::data_folder),
                   shortened_path(folder, home ? home : "", folder_line_limit).c_str());
}

void review_screen::queue_typed_item() {
  // Only while Adding; unlike add_typed_item, one filled pane is enough.
  if (state_ != ScreenState::Adding) return;
  const std::string question = typed_text(pane::question);
  const std::string answer = typed_text(pane::answer);
  if (question.empty() && answer.empty()) return;
  session_.add_to_queue(question, answer, new_item_category_);
  // The panes are emptied, but focus stays where it was.
  set_pane(pane::question, "");
  set_pane(pane::answer, "");
}

void review_screen::shutdown() {
  // Writes back and ends the review without changing the state or any control.
  leave_current();
  session_.end_review();
}

void review_screen::leave_current() {
  // Dropped first, so the current item checked next is still valid.
  session_.drop_freed_references();
  if (!in_review() || (!session_.current_element() && !session_.current_entry())) return;
  take_pane_edits();
  session_.write_back(leaving_texts());
}

item_texts review_screen::leaving_texts() const {
  item_texts texts;
  // The media tags go back after the text, so a text such as "a<img>x</img>b" is written back as
  // "ab<img>x</img>".
  texts.question = stored_text(question_.raw + question_.media);
  // An answer never shown is left unset, so it is not written back.
  if (!answer_.raw.empty() || !answer_.display.empty())
    texts.answer = stored_text(answer_.raw + answer_.media);
  return texts;
}

// --- Typed items ----------------------------------------------------------------

// The empty panes say which is which, and where the new items go.
void review_screen::show_placeholders() {
  const category_editor categories(session_);
  std::string path;
  // Bounded by the table: a damaged parent link cannot loop.
  int index = new_item_category_;
  // At most one step per category, and an index outside the table ends the walk.
  for (int steps = 0; steps < categories.count() && index >= 0 && index < categories.count();
       ++steps) {
    path = categories.name(index) + (path.empty() ? "" : "/" + path);
    if (categories.is_root(index)) break;
    index = categories.parent(index);
  }
  std::string question = text(review_text::question_placeholder);
  if (!path.empty()) question += "\n" + formatted(text(review_text::category_line), path.c_str());
  view_.set_placeholders(question, text(review_text::answer_placeholder));
}

std::string review_screen::typed_text(pane which) const {
  // Line pairs become line feeds, and the result is cut to pane_text_limit - 1 bytes at a
  // character boundary.
  return std::string(cut_at_character(stored_text(view_.pane_text(which)), pane_text_limit - 1));
}

void review_screen::add_typed_item(std::optional<int> grade) {
  const std::string question = typed_text(pane::question);
  const std::string answer = typed_text(pane::answer);
  const auto refuse = [this](const bilingual_text& caption, const bilingual_text& message,
                             pane to_fill) {
    view_.inform(text(caption), text(message));
    view_.focus(to_fill == pane::question ? screen_control::question_pane
                                          : screen_control::answer_pane);
  };
  // Both missing: the caption depends on whether a grade or OK was pressed, and focus goes to the
  // question.
  if (question.empty() && answer.empty()) {
    return refuse(
        grade ? review_text::both_needed_caption_grade : review_text::both_needed_caption_ok,
        review_text::both_needed, pane::question);
  }
  if (question.empty())
    return refuse(review_text::question_needed_caption, review_text::question_needed,
                  pane::question);
  if (answer.empty())
    return refuse(review_text::answer_needed_caption, review_text::answer_needed, pane::answer);
  if (grade) {
    // With a grade, the item is learned at once; without one, it goes to the queue.
    session_.add_item(question, answer, new_item_category_, static_cast<std::uint16_t>(*grade));
    // The next item's grades meet a day fuller by one.
    show_grade_preview();
  } else {
    // Texts queued already are not queued twice, and nothing is said.
    session_.add_to_queue(question, answer, new_item_category_);
  }
  // After a successful add the panes are emptied for the next item, with focus on the question.
  set_pane(pane::question, "");
  set_pane(pane::answer, "");
  view_.focus(screen_control::question_pane);
  view_.layout();
}

// --- Panes ------------------------------------------------------------------------

bool review_screen::answer_shown() const {
  // Either buffer being filled counts as shown; show_question and go_idle clear both.
  return !answer_.raw.empty() || !answer_.display.empty();
}

bool review_screen::typing_allowed(pane which) const {
  // Adding always allows typing, and idle never does; a review allows it only in edit mode, and
  // the answer only once shown.
  if (state_ == ScreenState::Adding) return true;
  if (state_ == ScreenState::Idle || !settings_.edit_mode) return false;
  return which == pane::question || answer_shown();
}

// A focused pane of a review shows its raw text: the question in edit mode,
// the answer once it is shown (in edit mode or not: it can only be typed
// into in edit mode).
bool review_screen::wants_raw(pane which) const {
  if (!in_review()) return false;
  if (which == pane::question) return settings_.edit_mode;
  // Edit mode shows the answer's raw text once it is filled; a shown answer shows raw text
  // whenever its display text is filled.
  return (settings_.edit_mode && !answer_.raw.empty()) || !answer_.display.empty();
}

void review_screen::show_buffers(pane which) {
  pane_buffers& b = buffers(which);
  // Raw text is shown only in a focused pane that wants it.
  b.showing_raw = focused_[static_cast<std::size_t>(which)] && wants_raw(which);
  if (b.showing_raw) {
    // raw_as_shown lets read_back tell whether the user changed the pane.
    b.raw_as_shown = with_line_feeds(pane_text(b.raw));
    view_.set_pane_text(which, b.raw_as_shown);
  } else {
    set_pane(which, shown_display(b));
  }
  show_media(which);
}

// A view that shows pictures adds the marker itself, for those it cannot
// show.
std::string_view review_screen::shown_display(const pane_buffers& b) const {
  std::string_view shown = b.display;
  // The marker is removed only when an image tag was taken out and the display text ends with it.
  if (view_.shows_pictures() && b.media.find(image_open_tag) != std::string::npos &&
      shown.ends_with(image_marker))
    shown.remove_suffix(image_marker.size());
  return shown;
}

// After the pane's text, which took the media away.
void review_screen::show_media(pane which) {
  const pane_buffers& b = buffers(which);
  if (b.media.empty()) return;
  // A copy, since extract_media shortens its text; the view learns whether the display text, not
  // the raw one, is shown.
  std::string tags = b.media;
  view_.set_pane_media(which, extract_media(tags, session_.data_directory()), !b.showing_raw);
}

void review_screen::show_display(pane which) {
  pane_buffers& b = buffers(which);
  // Only a pane showing raw text has anything to read back.
  if (!b.showing_raw) return;
  read_back(which);
  b.showing_raw = false;
  set_pane(which, shown_display(b));
  show_media(which);
}

// The pane's text becomes the raw text, unless it is what the pane was
// given: a text longer than a pane holds is then kept whole.
void review_screen::read_back(pane which) {
  pane_buffers& b = buffers(which);
  // Outside a review nothing is read back.
  if (!b.showing_raw || !in_review()) return;
  const std::string now = view_.pane_text(which);
  if (now == b.raw_as_shown) return;
  b.raw = typed_text(which);
  b.raw_as_shown = now;
  b.display = strip_markup(b.raw);
  // The marker follows the media buffer, which read_back leaves unchanged.
  if (b.media.find(image_open_tag) != std::string::npos) b.display += image_marker;
}

// Before the item is left: a pane still focused holds edits not read yet.
void review_screen::take_pane_edits() {
  read_back(pane::question);
  read_back(pane::answer);
}

void review_screen::pane_focus(pane which, bool gained) {
  focused_[static_cast<std::size_t>(which)] = gained;
  pane_buffers& b = buffers(which);
  if (gained) {
    // Already showing raw text, or not wanting it: nothing to redraw.
    if (!wants_raw(which) || b.showing_raw) return;
    show_buffers(which);
  } else {
    if (!b.showing_raw) return;
    // Edits are read back before the display text returns.
    show_display(which);
  }
  // The answer pane keeps its place; the question's height follows its text.
  if (which == pane::question) view_.layout();
}

void review_screen::pane_escape() { stop(); }

void review_screen::pane_tab(pane which) {
  if (state_ == ScreenState::Idle) return;
  // Tab goes from the question to the answer, and from the answer to the first grade button, or
  // else to OK when shown.
  if (which == pane::question) return view_.focus(screen_control::answer_pane);
  if (grades_shown_) return view_.focus(grade_button(0));
  if (ok_shown_) view_.focus(screen_control::ok_button);
}

void review_screen::pane_double_click(pane which) { open_first_image(buffers(which)); }

// --- Menus and keys -----------------------------------------------------------

void review_screen::toggle_edit_mode() {
  settings_.edit_mode = !settings_.edit_mode;
  for (pane which : {pane::question, pane::answer}) {
    // Turned off, edits in progress are taken over at once, as on leaving
    // the pane; turned on, a focused pane shows its tags straight away.
    if (!settings_.edit_mode) {
      show_display(which);
    } else if (focused_[static_cast<std::size_t>(which)] && wants_raw(which)) {
      show_buffers(which);
    }
  }
  // Shown again so the edit-mode mark follows the toggle.
  show_title(title_);
  view_.layout();
}

edit_menu_state review_screen::edit_menu() const {
  // Whether there is a current item, whether a grade can be taken back, and whether edit mode is
  // on.
  return {session_.current_element() != nullptr || session_.current_entry() != nullptr,
          session_.last_grade_source() != grade_undo::source::none, settings_.edit_mode};
}

bool review_screen::key(main_key pressed) {
  // A key the acceptance check refuses is reported as not handled.
  if (!keys_.accept()) return false;
  switch (pressed) {
    case main_key::escape:
      stop();
      break;
    case main_key::del:
      request_delete(delete_origin::key);
      break;
    case main_key::insert:
      start_adding(false);
      break;
    case main_key::other:
      // Other accepted keys are handled by doing nothing.
      break;
  }
  return true;
}

// --- Buttons with the block delay ---------------------------------------------

void review_screen::set_skip_stop(bool review_running) {
  // Stop and skip are enabled or disabled together; showing OK or the grades enables stop again.
  view_.set_menu_button_enabled(menu_button::stop, review_running);
  view_.set_menu_button_enabled(menu_button::skip, review_running);
}

void review_screen::start_block(block_timer which) {
  // Marked as running before the view's timer starts, since on_timer ignores timers not marked.
  timer_running_[timer_index(which)] = true;
  view_.start_timer(which, settings_.block_buttons);
}

void review_screen::stop_block(block_timer which) {
  // Stopping a timer not running does nothing, so the hide functions may call it freely.
  if (!timer_running_[timer_index(which)]) return;
  timer_running_[timer_index(which)] = false;
  view_.stop_timer(which);
}

void review_screen::show_ok_button() {
  ok_shown_ = true;
  view_.set_menu_button_enabled(menu_button::stop, true);
  // While Adding, OK works at once, with no block delay.
  if (state_ == ScreenState::Adding) {
    ok_enabled_ = true;
    view_.set_enabled(screen_control::ok_button, true);
    view_.set_visible(screen_control::ok_button, true);
    return;
  }
  ok_enabled_ = false;
  view_.set_enabled(screen_control::ok_button, false);
  view_.set_visible(screen_control::ok_button, true);
  // A zero delay fires at once, which also enables and focuses OK.
  if (settings_.block_buttons.count() > 0)
    start_block(block_timer::ok);
  else
    on_timer_fired(block_timer::ok);
}

void review_screen::show_grade_buttons() {
  grades_shown_ = true;
  view_.set_menu_button_enabled(menu_button::stop, true);
  const bool at_once = state_ == ScreenState::Adding;
  grades_enabled_ = at_once;
  // The labels show each grade's interval as the session computes it now.
  show_grade_preview();
  for (int g = 0; g <= highest_grade; ++g) {
    view_.set_enabled(grade_button(g), at_once);
    view_.set_visible(grade_button(g), true);
  }
  if (at_once) return;
  if (settings_.block_buttons.count() > 0)
    start_block(block_timer::grades);
  else
    on_timer_fired(block_timer::grades);
}

void review_screen::show_grade_preview() {
  view_.show_grade_labels(labels_of(session_.grade_intervals_now(), session_.language()));
}

void review_screen::show_mode_buttons(bool with_delay) {
  modes_shown_ = true;
  for (screen_control c : mode_controls) view_.set_visible(c, true);
  // Without a delay the buttons are enabled by the counts at once.
  if (!with_delay) return enable_mode_buttons_by_counts();
  modes_enabled_.fill(false);
  for (screen_control c : mode_controls) view_.set_enabled(c, false);
  // Even with no delay set: the buttons wait for the timer.
  start_block(block_timer::modes);
}

// A hidden button keeps no pending timer: it would enable and focus a
// button that is not there.
void review_screen::hide_ok_button() {
  stop_block(block_timer::ok);
  ok_shown_ = false;
  ok_enabled_ = false;
  view_.set_visible(screen_control::ok_button, false);
}

void review_screen::hide_grade_buttons() {
  stop_block(block_timer::grades);
  grades_shown_ = false;
  grades_enabled_ = false;
  for (int g = 0; g <= highest_grade; ++g) view_.set_visible(grade_button(g), false);
}

void review_screen::hide_mode_buttons() {
  stop_block(block_timer::modes);
  modes_shown_ = false;
  modes_enabled_.fill(false);
  for (screen_control c : mode_controls) view_.set_visible(c, false);
}

void review_screen::use_settings(review_screen_settings settings) {
  // The edit mode toggled on the screen outlasts new settings.
  settings.edit_mode = settings_.edit_mode;
  settings_ = settings;
  session_.use_relearn_day(settings_.relearn);
}

void review_screen::counts_changed() {
  // A running review updates its count; while idle the status is redrawn.
  if (in_review()) set_review_title();
  if (state_ != ScreenState::Idle) return;
  show_status(std::nullopt);
  // While the block timer runs, it enables them by the new counts itself.
  if (!timer_running_[timer_index(block_timer::modes)])
    enable_mode_buttons_by_counts(mode_focus::keep);
}

void review_screen::enable_mode_buttons_by_counts(mode_focus focus) {
  const collection_counts counts = session_.counts();
  // Adding always works; forced reviews need elements, scheduled ones elements due today, and the
  // queue one entry.
  modes_enabled_[add_index] = true;
  modes_enabled_[forced_index] = counts.elements > 0;
  modes_enabled_[scheduled_index] = counts.elements > 0 && counts.due_today != 0;
  modes_enabled_[queue_index] = counts.queued >= 1;
  for (std::size_t i = 0; i < mode_controls.size(); ++i)
    view_.set_enabled(mode_controls[i], modes_enabled_[i]);
  // Focus goes to the scheduled button when it works, or else to the add button.
  if (focus == mode_focus::move)
    view_.focus(modes_enabled_[scheduled_index] ? screen_control::scheduled_button
                                                : screen_control::add_button);
}

screen_control mode_button_of(review_mode mode) {
  switch (mode) {
    case review_mode::forced:
      return screen_control::forced_button;
    case review_mode::from_queue:
      return screen_control::queue_button;
    case review_mode::scheduled:
      break;
  }
  // Scheduled, and any value outside the enumerators, give the scheduled button.
  return screen_control::scheduled_button;
}

std::optional<screen_control> review_screen::mode_focus_after(screen_control from,
                                                              focus_move move) const {
  using enum screen_control;
  const bool queue_open = modes_enabled_[queue_index];
  if (move == focus_move::down) {
    // Down runs scheduled, add, queue, forced, skipping the queue while it is disabled; the last
    // button gives none.
    if (from == scheduled_button) return add_button;
    if (from == add_button) return queue_open ? queue_button : forced_button;
    if (from == queue_button) return forced_button;
    return std::nullopt;
  }
  // Up runs the other way, and stops at add while scheduled is disabled.
  if (from == add_button && modes_enabled_[scheduled_index]) return scheduled_button;
  if (from == queue_button) return add_button;
  if (from == forced_button) return queue_open ? queue_button : add_button;
  return std::nullopt;
}

bool review_screen::escape_ends_program(screen_control mode_button) {
  // Escape on every mode button except the queue one.
  return mode_button != screen_control::queue_button;
}

std::optional<screen_control> review_screen::mode_focus_after_dialog() const {
  // Hidden mode buttons take no focus; otherwise scheduled, or else add when enabled.
  if (!modes_shown_) return std::nullopt;
  if (modes_enabled_[scheduled_index]) return screen_control::scheduled_button;
  if (modes_enabled_[add_index]) return screen_control::add_button;
  return std::nullopt;
}

void review_screen::on_timer(block_timer which) {
  // A timer stopped meanwhile may still be delivered once.
  if (!timer_running_[timer_index(which)]) return;
  stop_block(which);
  on_timer_fired(which);
}

void review_screen::on_timer_fired(block_timer which) {
  switch (which) {
    case block_timer::ok:
      ok_enabled_ = true;
      view_.set_enabled(screen_control::ok_button, true);
      view_.focus(screen_control::ok_button);
      break;
    case block_timer::grades:
      grades_enabled_ = true;
      for (int g = 0; g <= highest_grade; ++g) view_.set_enabled(grade_button(g), true);
      // Focus goes to the grade 4 button.
      view_.focus(grade_button(4));
      break;
    case block_timer::modes:
      enable_mode_buttons_by_counts();
      break;
  }
}

// --- Small helpers --------------------------------------------------------------

bool review_screen::in_review() const {
  return state_ == ScreenState::Scheduled || state_ == ScreenState::Forced ||
         state_ == ScreenState::FromQueue;
}

void review_screen::set_review_title() {
  // The count of items left is kept, and shown in the title.
  left_in_title_ = session_.left_in_review();
  show_title("Mnemara (" + std::to_string(left_in_title_) + ")");
}

void review_screen::show_title(std::string base) {
  // title_ keeps the base without the edit-mode mark, so toggle_edit_mode can show it again with
  // or without the mark.
  title_ = std::move(base);
  view_.set_title(settings_.edit_mode ? title_ + text(review_text::edit_mode_title) : title_);
}

const char* review_screen::text(const bilingual_text& t) const {
  // Both languages come from the same template, picked by the session's language.
  return in_language(t, session_.language());
}

}  // namespace mnemara
