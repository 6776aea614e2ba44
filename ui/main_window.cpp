/*
 * Implements the review screen's view on Qt widgets: it builds two panes and the mode, grade and
 * OK buttons, sends their clicks, keys, focus changes and timer ends to the review_screen, and
 * carries out the screen's calls back (texts, visibility, layout, dialogs, timers). attach must
 * come before begin, which reads the session's data directory. Any dialog or sync is wrapped in a
 * busy_scope; work that would enter the session meanwhile is queued by run_or_defer and run from
 * the event loop once the last scope has ended. Repeating and single-shot timers drive saving, the
 * start-up work and reading queue.txt, and closeEvent stops them before the screen is shut down.
 */
#include "ui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <algorithm>
#include <climits>

#include "app/import_command.h"
#include "app/settings_change.h"
#include "app/statistics_page.h"
#include "app/window_size.h"
#include "dialogs/about_dialog.h"
#include "dialogs/categories_dialog.h"
#include "dialogs/folder_browser.h"
#include "dialogs/fonts_dialog.h"
#include "dialogs/item_browser_window.h"
#include "dialogs/settings_dialog.h"
#include "dialogs/statistics_dialog.h"
#include "dialogs/sync_account_dialog.h"
#include "session/formatted.h"
#include "session/review_messages.h"
#include "ui/input_watch.h"
#include "ui/layout.h"
#include "ui/media.h"
#include "ui/pane_look.h"
#include "ui/picture_cache.h"
#include "ui/review_button.h"
#include "ui/review_pane.h"
#include "ui/window_texts.h"

namespace mnemara {
namespace {

// How long after begin() the start-up work runs on its own; any command that comes sooner runs it
// at once through finish_start_up.
constexpr int start_up_delay_ms = 100;
// How often the window asks whether a save is due: the idle delay is seconds.
constexpr int save_check_ms = 1000;
// queue.txt is read once whoever writes it has had time to finish.
constexpr int queue_read_delay_ms = 500;
// Shortest time between two spinner frames; spin() may be called far more often than this during a
// sync.
constexpr auto spinner_step = std::chrono::milliseconds(150);

// Uses the view's length rather than a terminator, so the view need not end in a null byte.
QString q(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QRect rect_of(const pixel_rect& r) { return {r.x, r.y, r.width, r.height}; }

// The mode buttons in the order of modes_.
constexpr std::array mode_controls{screen_control::scheduled_button, screen_control::add_button,
                                   screen_control::queue_button, screen_control::forced_button};

// The categories dialog's selection for the review mode being started.
selection_mode selection_mode_of(ScreenState state) {
  // Scheduled, and any state not listed, selects the scheduled reviews.
  switch (state) {
    case ScreenState::FromQueue:
      return selection_mode::from_queue;
    case ScreenState::Forced:
      return selection_mode::forced_reviews;
    case ScreenState::Adding:
      return selection_mode::new_items;
    default:
      return selection_mode::scheduled_reviews;
  }
}

}  // namespace

// Builds everything that does not need the session; the review screen arrives later through
// attach, so each timer's work goes through run_or_defer, which drops it while screen_ is still
// null.
main_window::main_window(text_language language, settings& s) : language_(language), settings_(s) {
  setObjectName("mnemarapad");
  setWindowTitle("Mnemara");
  // Until the shell fits it to the screen it is shown on.
  resize(app::handheld_extent.width, app::handheld_extent.height);
  // Both are children of the window, so Qt deletes them with it.
  sounds_ = new sound_player(this);
  pictures_ = new picture_cache(this);
  // Single shot at zero delay: each media_changed restarts it, so several pictures arriving before
  // control returns to the event loop lead to one layout.
  media_layout_.setSingleShot(true);
  media_layout_.setInterval(0);
  connect(&media_layout_, &QTimer::timeout, this, [this] { layout(); });
  build_menus();
  build_controls();
  // Never so narrow that the menu bar folds Stop or Skip away.
  setMinimumWidth(menuBar()->sizeHint().width());
  // One single-shot timer per block_timer value, indexed by that value; each timeout tells the
  // screen which of them ended.
  for (std::size_t i = 0; i < block_timers_.size(); ++i) {
    block_timers_[i].setSingleShot(true);
    const auto which = static_cast<block_timer>(i);
    connect(&block_timers_[i], &QTimer::timeout, this,
            [this, which] { run_or_defer([this, which] { screen_->on_timer(which); }); });
  }
  // Started by begin() with start_up_delay_ms; finish_start_up stops it when a command comes
  // first.
  start_up_timer_.setSingleShot(true);
  connect(&start_up_timer_, &QTimer::timeout, this,
          [this] { run_or_defer([this] { finish_start_up(); }); });
  // Every change seen in queue_file_touched restarts it, so a burst of writes leads to one read,
  // 500 ms after the last.
  queue_timer_.setSingleShot(true);
  queue_timer_.setInterval(queue_read_delay_ms);
  connect(&queue_timer_, &QTimer::timeout, this,
          [this] { run_or_defer([this] { read_queue_file(); }); });
}

main_window::~main_window() {
  // The panes outlive this part of the window while their parent deletes
  // them, and losing the focus then must not reach it.
  question_->disconnect(this);
  answer_->disconnect(this);
}

// Picks the text in the window's language and decodes it as UTF-8.
QString main_window::tr_text(const bilingual_text& t) const {
  return QString::fromUtf8(in_language(t, language_));
}

// --- Building -----------------------------------------------------------------

void main_window::build_controls() {
  central_ = new QWidget(this);
  setCentralWidget(central_);
  // Its resize is caught in eventFilter, which lays the window out again.
  central_->installEventFilter(this);

  // Panes start read-only and without scroll bars; update_pane_typing and layout change both later
  // as the screen's state requires.
  auto make_pane = [this](std::uint32_t cleartype, std::int32_t size, const std::string& face) {
    auto* p = new review_pane(language_, central_);
    p->setReadOnly(true);
    p->setFont(pane_font(cleartype, size, face));
    p->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    p->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    p->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    p->setTabChangesFocus(true);
    return p;
  };
  question_ = make_pane(settings_.qcleartype, settings_.qfontsize, settings_.qfontface);
  question_->setObjectName("question");
  answer_ = make_pane(settings_.acleartype, settings_.afontsize, settings_.afontface);
  answer_->setObjectName("answer");
  answer_->hide();
  connect_pane(question_, pane::question);
  connect_pane(answer_, pane::answer);
  // The filter lets eventFilter take Ctrl+Z away from the panes while items are added.
  question_->installEventFilter(this);
  answer_->installEventFilter(this);

  // In the order of modes_ and mode_controls.
  const std::array<const bilingual_text*, 4> mode_labels{
      &review_text::scheduled_button, &review_text::add_button, &review_text::queue_button,
      &review_text::forced_button};
  // Each mode button reports a long press through take_long_press, read when its click is handled.
  for (std::size_t i = 0; i < modes_.size(); ++i) {
    modes_[i] = new review_button(tr_text(*mode_labels[i]), central_);
    modes_[i]->set_enter_hold_is_long_press(true);
    // Filtered so that button_key sees the keys pressed on it.
    modes_[i]->installEventFilter(this);
    modes_[i]->hide();
  }
  connect(modes_[0], &QPushButton::clicked, this, [this] { mode_clicked(review_mode::scheduled); });
  // Add is not a review mode: it finishes the start-up work and starts adding directly, with the
  // button's long-press flag.
  connect(modes_[1], &QPushButton::clicked, this, [this] {
    finish_start_up();
    screen_->start_adding(modes_[1]->take_long_press());
  });
  connect(modes_[2], &QPushButton::clicked, this,
          [this] { mode_clicked(review_mode::from_queue); });
  connect(modes_[3], &QPushButton::clicked, this, [this] { mode_clicked(review_mode::forced); });

  // Buttons labelled 0 to highest_grade; each click sends its own grade.
  for (int g = 0; g <= highest_grade; ++g) {
    grades_[g] = new review_button(QString::number(g), central_);
    grades_[g]->installEventFilter(this);
    grades_[g]->hide();
    connect(grades_[g], &QPushButton::clicked, this, [this, g] { screen_->grade(g); });
  }
  ok_ = new review_button("OK", central_);
  ok_->installEventFilter(this);
  ok_->hide();
  // The long-press flag is taken at the click and handed to the screen with it.
  connect(ok_, &QPushButton::clicked, this, [this] { screen_->press_ok(ok_->take_long_press()); });
}

void main_window::connect_pane(review_pane* p, pane which) {
  // Pane signals are dropped before attach and once the window has closed; otherwise they run at
  // once or wait for the current session call to end.
  const auto forward = [this](std::function<void()> work) {
    if (screen_ && !closed_) run_or_defer(std::move(work));
  };
  // The read-only state is refreshed right after the screen hears of the focus change, as its
  // answer to typing_allowed may change with it.
  connect(p, &review_pane::focus_changed, this, [this, which, forward](bool gained) {
    forward([this, which, gained] {
      screen_->pane_focus(which, gained);
      update_pane_typing();
    });
  });
  connect(p, &review_pane::escape_pressed, this,
          [this, forward] { forward([this] { screen_->pane_escape(); }); });
  connect(p, &review_pane::tab_pressed, this,
          [this, which, forward] { forward([this, which] { screen_->pane_tab(which); }); });
  connect(p, &review_pane::double_clicked, this, [this, which, forward] {
    forward([this, which] { screen_->pane_double_click(which); });
  });
  connect(p, &review_pane::delete_item_chosen, this, [this, which, forward] {
    forward([this, which] {
      screen_->request_delete(which == pane::question ? delete_origin::question_pane_menu
                                                      : delete_origin::answer_pane_menu);
    });
  });
  // The pane asks this each time; before attach it is false.
  p->set_delete_offered([this] { return screen_ && screen_->pane_delete_offered(); });
  p->set_picture_cache(pictures_);
  // Restarts the zero-delay layout timer rather than laying out at once.
  connect(p, &review_pane::media_changed, &media_layout_, qOverload<>(&QTimer::start));
  // Replay goes straight to the sound player, without run_or_defer.
  connect(p, &review_pane::replay_requested, this, [this, which] { replay_sounds(which); });
}

void main_window::replay_sounds(pane which) {
  // Plays the pane's sounds in their list order; an empty list plays nothing.
  for (const std::string& file : pane_of(which)->sounds()) sounds_->play(file);
}

// The typing filter: a pane takes typing only where the review screen says.
void main_window::update_pane_typing() {
  // Needs screen_: its callers reach here only after attach.
  question_->setReadOnly(!screen_->typing_allowed(pane::question));
  answer_->setReadOnly(!screen_->typing_allowed(pane::answer));
}

// Keeps pointers only, so the session and screen must outlive the window's use of them;
// program_start is built here, and finish_start_up does nothing before this.
void main_window::attach(learning_session& session, review_screen& screen) {
  session_ = &session;
  screen_ = &screen;
  start_.emplace(session, settings_);
}

void main_window::begin() {
  // The data directory is watched as well as the file because a file watch needs an existing file:
  // a queue.txt created later shows as a directory change, and queue_file_touched adds the file
  // watch then. data_directory() is joined to the file name without a separator, so it must end
  // with one.
  start_up_timer_.start(start_up_delay_ms);
  queue_file_.emplace(session_->data_directory() + "queue.txt");
  watcher_.addPath(QString::fromStdString(session_->data_directory()));
  if (queue_file_->seen()) watcher_.addPath(QString::fromStdString(queue_file_->path()));
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &main_window::queue_file_touched);
  connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &main_window::queue_file_touched);
  // Installed on the whole application, with the window as parent so it is deleted with it.
  QCoreApplication::instance()->installEventFilter(new input_watch(*session_, this));
  // save_timer_ repeats, so save_if_due is asked every second until closing stops it.
  connect(&save_timer_, &QTimer::timeout, this, &main_window::save_if_due);
  save_timer_.start(save_check_ms);
}

void main_window::save_if_due() {
  // Inside a session call (a dialog, a sync) the database is not ours to write.
  if (busy_ > 0 || closed_) return;
  // One timestamp serves both the check and the save, so they agree on the moment.
  const save_schedule::time now = save_schedule::now();
  if (!session_->save_due(now, save_schedule::moment::any)) return;
  // What the last key did is on screen before the save takes the thread.
  repaint();
  session_->save(now);
  // Checked after every save, successful or not.
  tell_save_failure();
}

// Once for each run of failed saves: a person must know that their work is
// not on disk yet.
void main_window::tell_save_failure() {
  // A successful save clears the flag, so a later failure is told again: fail, fail, succeed, fail
  // shows two boxes.
  if (!session_->last_save_failed()) {
    save_failure_told_ = false;
    return;
  }
  // While busy or closed nothing is shown and the flag stays false, so the next check after a
  // failed save tries again.
  if (save_failure_told_ || busy_ > 0 || closed_) return;
  save_failure_told_ = true;
  // While the box's own event loop runs, timers and pane signals are deferred rather than entering
  // the session.
  busy_scope busy(*this);
  information(window_text::not_saved_caption,
              QString::fromStdString(formatted(in_language(window_text::not_saved_yet, language_),
                                               session_->data_directory().c_str())));
}

void main_window::finish_start_up() {
  // Does nothing before attach and nothing the second time; stopping the timer keeps it from
  // firing after a command already ran the work.
  if (!start_ || start_->finished()) return;
  start_up_timer_.stop();
  start_->finish();
}

// --- Accessors ------------------------------------------------------------------

QPlainTextEdit* main_window::pane_widget(pane which) const { return pane_of(which); }

review_pane* main_window::pane_of(pane which) const {
  return which == pane::question ? question_ : answer_;
}

// Any control not listed is taken as a grade, its index being its distance from grade_0: grade_0 +
// 3 gives grades_[3]. The panes return null here; widget() handles them.
review_button* main_window::button(screen_control control) const {
  switch (control) {
    case screen_control::scheduled_button:
      return modes_[0];
    case screen_control::add_button:
      return modes_[1];
    case screen_control::queue_button:
      return modes_[2];
    case screen_control::forced_button:
      return modes_[3];
    case screen_control::ok_button:
      return ok_;
    case screen_control::question_pane:
    case screen_control::answer_pane:
      return nullptr;
    default:
      return grades_[static_cast<int>(control) - static_cast<int>(screen_control::grade_0)];
  }
}

// Indexed by the command's value; the array is sized skip + 1, so each command has a slot.
QAction* main_window::action(window_command command) const {
  return actions_[static_cast<std::size_t>(command)];
}

// Panes are answered here, every other control by button().
QWidget* main_window::widget(screen_control control) const {
  if (control == screen_control::question_pane) return question_;
  if (control == screen_control::answer_pane) return answer_;
  return button(control);
}

// --- review_screen_view -----------------------------------------------------------

void main_window::set_pane_text(pane which, std::string_view text) {
  // Media are cleared first, so pictures and sounds of the last item never stay beside the new
  // text.
  pane_of(which)->clear_media();
  pane_of(which)->setPlainText(q(text));
}

std::string main_window::pane_text(pane which) const {
  return pane_widget(which)->toPlainText().toStdString();
}

void main_window::set_visible(screen_control control, bool visible) {
  QWidget* w = widget(control);
  w->setVisible(visible);
}

void main_window::set_enabled(screen_control control, bool enabled) {
  QWidget* w = widget(control);
  w->setEnabled(enabled);
}

void main_window::focus(screen_control control) {
  QWidget* w = widget(control);
  w->setFocus(Qt::OtherFocusReason);
}

void main_window::set_menu_button_enabled(menu_button which, bool enabled) {
  // Only stop and skip are menu buttons: any value other than stop selects Skip.
  action(which == menu_button::stop ? window_command::stop : window_command::skip)
      ->setEnabled(enabled);
}

void main_window::set_title(std::string_view title) { setWindowTitle(q(title)); }

void main_window::show_grade_labels(const grade_labels& labels) {
  // Each grade button gets its interval as detail and its meaning as tool tip, by grade index.
  for (std::size_t g = 0; g < grades_.size(); ++g) {
    grades_[g]->set_detail(q(labels[g].interval));
    grades_[g]->setToolTip(q(labels[g].meaning));
  }
}

// As the menu shows them, without their Alt letters.
std::string main_window::first_steps() const {
  // The menu title loses its Alt marker (a label "&File" becomes "File"); the Import command's
  // text and its shortcut in native form fill the first-steps text.
  QString file = tr_text(window_text::file_menu);
  file.remove('&');
  const QAction* import = action(window_command::import_file);
  return formatted(in_language(window_text::first_steps, language_), file.toStdString().c_str(),
                   import->text().toStdString().c_str(),
                   import->shortcut().toString(QKeySequence::NativeText).toStdString().c_str());
}

void main_window::set_placeholders(std::string_view question, std::string_view answer) {
  question_->setPlaceholderText(q(question));
  answer_->setPlaceholderText(q(answer));
}

void main_window::layout() {
  // Resizes before attach lay nothing out.
  if (!screen_) return;
  // Before measuring: edit mode gives the panes' texts a wider margin.
  question_->set_edit_mode(screen_->settings().edit_mode);
  answer_->set_edit_mode(screen_->settings().edit_mode);
  layout_input in;
  in.width = central_->width();
  in.height = central_->height();
  in.adding = screen_->state() == ScreenState::Adding;
  // The answer counts as shown only when it is visible and holds text.
  in.answer_shown = !answer_->isHidden() && !answer_->document()->isEmpty();
  in.question = measure(question_, in.width + 2);
  in.answer = measure(answer_, in.width + 2);
  in.question.media_height = question_->media_height(in.width + 2);
  in.answer.media_height = answer_->media_height(in.width + 2);
  // layout_main_window computes every rectangle from the measured heights; the lines below only
  // apply them.
  const main_layout out = layout_main_window(in);
  question_->set_media_room(out.question_media);
  answer_->set_media_room(out.answer_media);
  // A scroll bar only where the layout gives one: one that stayed from an
  // earlier text would narrow the pane and wrap lines the heights above did
  // not count.
  question_->setVerticalScrollBarPolicy(out.question_scrolls ? Qt::ScrollBarAsNeeded
                                                             : Qt::ScrollBarAlwaysOff);
  answer_->setVerticalScrollBarPolicy(out.answer_scrolls ? Qt::ScrollBarAsNeeded
                                                         : Qt::ScrollBarAlwaysOff);
  question_->setGeometry(rect_of(out.question));
  answer_->setGeometry(rect_of(out.answer));
  // Colours are read again at every layout, so a change of colours shows at the next one.
  const pane_colours colours = session_->current_colours();
  paint_pane(question_, colours.question_background, colours.question_text);
  paint_pane(answer_, colours.answer_background, colours.answer_text);
  for (std::size_t i = 0; i < modes_.size(); ++i) modes_[i]->setGeometry(rect_of(out.mode[i]));
  for (std::size_t i = 0; i < grades_.size(); ++i) grades_[i]->setGeometry(rect_of(out.grade[i]));
  ok_->setGeometry(rect_of(out.ok));
  // Typing and the Edit menu are refreshed at the end of each layout, as the screen's state may
  // have changed since.
  update_pane_typing();
  update_edit_menu();
}

void main_window::start_timer(block_timer which, std::chrono::milliseconds delay) {
  // QTimer takes an int: a delay of 3,000,000,000 ms is started as INT_MAX, 2,147,483,647 ms.
  const auto ms = std::min<std::chrono::milliseconds::rep>(delay.count(), INT_MAX);
  block_timers_[static_cast<std::size_t>(which)].start(static_cast<int>(ms));
}

void main_window::stop_timer(block_timer which) {
  block_timers_[static_cast<std::size_t>(which)].stop();
}

void main_window::train_after_paint(std::chrono::milliseconds budget) {
  // The zero-delay shot lets the current call return first; the work itself still waits for any
  // session call, and a save that failed during training is told afterwards.
  QTimer::singleShot(0, this, [this, budget] {
    run_or_defer([this, budget] {
      // The new question is on screen before the network takes the thread.
      repaint();
      screen_->train(budget);
      tell_save_failure();
    });
  });
}

void main_window::set_pane_media(pane which, const pane_media& media, bool with_marker) {
  pane_of(which)->set_media(media.images, media.sounds, with_marker);
}

// At the width the answer pane has now, the likeliest it will have.
void main_window::prefetch_pictures(const std::vector<std::string>& files) {
  for (const std::string& file : files) {
    pictures_->find({QString::fromStdString(file), answer_->picture_width(answer_->width()),
                     answer_->devicePixelRatioF()});
  }
}

void main_window::play_sound(std::string_view file) { sounds_->play(file); }

void main_window::open_image(std::string_view file) { open_image_file(file); }

// Cancel gives cancelled with no filter; an accepted dialog may still give no filter, as its
// filter is optional.
category_choice main_window::choose_review_categories() {
  const categories_dialog_result chosen = categories(selection_mode_of(screen_->state()));
  if (!chosen.accepted) return {.cancelled = true, .filter = std::nullopt};
  return {.cancelled = false, .filter = chosen.filter};
}

// The dialog's choice is narrowed to 16 bits; cancel gives no category.
std::optional<std::uint16_t> main_window::choose_new_item_category() {
  const categories_dialog_result chosen = categories(selection_mode::new_items);
  if (!chosen.accepted) return std::nullopt;
  return static_cast<std::uint16_t>(chosen.chosen);
}

// Busy while the dialog runs; the category_editor over the session lasts only for this call.
categories_dialog_result main_window::categories(selection_mode mode) {
  busy_scope busy(*this);
  return run_categories_dialog(this, category_editor(*session_), settings_, mode, language_);
}

// The box gets its own OK button, labelled in the window's language, and the window is busy while
// it is open.
void main_window::inform(std::string_view caption, std::string_view text) {
  busy_scope busy(*this);
  QMessageBox box(QMessageBox::Information, q(caption), q(text), QMessageBox::NoButton, this);
  box.addButton(tr_text(window_text::ok), QMessageBox::AcceptRole);
  box.exec();
}

bool main_window::ask_yes_no(std::string_view caption, std::string_view question) {
  return ask(caption, question, true);
}

bool main_window::ask_yes_no_default_no(std::string_view caption, std::string_view question) {
  return ask(caption, question, false);
}

// Escape answers No, and any way of leaving the box but the Yes button counts as No, since only
// that button returns true.
bool main_window::ask(std::string_view caption, std::string_view question, bool yes_by_default) {
  busy_scope busy(*this);
  QMessageBox box(QMessageBox::Question, q(caption), q(question), QMessageBox::NoButton, this);
  QPushButton* yes = box.addButton(tr_text(window_text::yes), QMessageBox::YesRole);
  QPushButton* no = box.addButton(tr_text(window_text::no), QMessageBox::NoRole);
  box.setDefaultButton(yes_by_default ? yes : no);
  box.setEscapeButton(no);
  box.exec();
  return box.clickedButton() == yes;
}

void main_window::show(std::string_view message) {
  // A sync's result becomes the first line of the idle status.
  if (sync_.running()) {
    sync_.keep_message(message);
    return;
  }
  busy_scope busy(*this);
  information(window_text::message_caption, q(message));
}

// --- Deferred work ------------------------------------------------------------------

void main_window::run_or_defer(std::function<void()> work) {
  // Without a screen the work is dropped, not kept; while busy it waits in arrival order.
  if (!screen_) return;
  if (busy_ > 0) {
    deferred_.push_back(std::move(work));
    return;
  }
  work();
}

main_window::busy_scope::busy_scope(main_window& window) : window_(window) { ++window_.busy_; }

// With nested scopes only the outermost one's end lets the work run, as flush_deferred returns
// while busy_ is above zero.
main_window::busy_scope::~busy_scope() {
  --window_.busy_;
  window_.flush_deferred();
}

// Posted to the event loop with the window as context, so it never runs after the window is gone.
// The list is swapped out first and each item goes through run_or_defer again: an item that opens
// a dialog does not make later items enter the session inside it, and work deferred meanwhile
// lands in the fresh list.
void main_window::flush_deferred() {
  if (busy_ > 0 || deferred_.empty()) return;
  // After the session call that was waiting has returned.
  QTimer::singleShot(0, this, [this] {
    std::vector<std::function<void()>> work;
    work.swap(deferred_);
    for (auto& w : work) run_or_defer(std::move(w));
  });
}

// --- Commands and keys ------------------------------------------------------------

void main_window::mode_clicked(review_mode mode) {
  // The long-press flag is read before the start-up work runs.
  const bool long_press = button(mode_button_of(mode))->take_long_press();
  finish_start_up();
  screen_->start_review(mode, long_press);
}

// Delete, Cancel Last Grade and Edit Mode mirror the screen's edit-menu state.
void main_window::update_edit_menu() {
  if (!screen_) return;
  const edit_menu_state state = screen_->edit_menu();
  action(window_command::delete_item)->setEnabled(state.delete_enabled);
  action(window_command::cancel_last_grade)->setEnabled(state.cancel_enabled);
  action(window_command::edit_mode)->setChecked(state.edit_mode_checked);
}

bool main_window::eventFilter(QObject* watched, QEvent* event) {
  // Returning false lets the central widget still handle its own resize.
  if (watched == central_ && event->type() == QEvent::Resize) {
    layout();
    return false;
  }
  // Eating the override keeps the pane from claiming Ctrl+Z, so the window's shortcut for it fires
  // instead.
  if (event->type() == QEvent::ShortcutOverride && leaves_undo_to_window(watched, event))
    return true;
  // Buttons' keys reach the screen only after attach.
  if (event->type() == QEvent::KeyPress && screen_) {
    auto* pressed = qobject_cast<review_button*>(watched);
    if (pressed && button_key(pressed, static_cast<QKeyEvent*>(event))) return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

// While items are added, Ctrl+Z is Cancel Last Grade (the item just added
// comes back) rather than the typing pane's own undo.
bool main_window::leaves_undo_to_window(QObject* watched, QEvent* event) const {
  if (!screen_ || screen_->state() != ScreenState::Adding) return false;
  if (watched != question_ && watched != answer_) return false;
  return static_cast<QKeyEvent*>(event)->matches(QKeySequence::Undo);
}

// The keys of the buttons themselves; true when the key was theirs.
bool main_window::button_key(review_button* pressed, QKeyEvent* event) {
  // On grade and OK buttons Escape stops and Delete asks to delete; OK has no other keys, so Space
  // and the rest keep the button's own handling. Arrows step between grades and are eaten at
  // either end: on grade 2 Up focuses grade 3, on the highest grade it focuses nothing.
  const int key = event->key();
  const auto grade_at = std::find(grades_.begin(), grades_.end(), pressed);
  if (grade_at != grades_.end() || pressed == ok_) {
    if (key == Qt::Key_Escape) {
      screen_->stop();
      return true;
    }
    if (key == Qt::Key_Delete) {
      screen_->request_delete(delete_origin::key);
      return true;
    }
    if (pressed == ok_) return false;
    const int i = static_cast<int>(grade_at - grades_.begin());
    if (key >= Qt::Key_0 && key <= Qt::Key_0 + highest_grade) {
      screen_->grade_key(key - Qt::Key_0);
      return true;
    }
    if (key == Qt::Key_Right || key == Qt::Key_Up) {
      if (i < highest_grade) grades_[i + 1]->setFocus(Qt::TabFocusReason);
      return true;
    }
    if (key == Qt::Key_Left || key == Qt::Key_Down) {
      if (i > 0) grades_[i - 1]->setFocus(Qt::TabFocusReason);
      return true;
    }
    return false;
  }
  // Mode buttons: Insert starts adding, Escape closes the program only where the screen says so,
  // and Up or Down is eaten only when the screen names a button to move to.
  const auto mode_at = std::find(modes_.begin(), modes_.end(), pressed);
  if (mode_at == modes_.end()) return false;
  // Position in modes_ maps to the matching control.
  const screen_control mode = mode_controls[static_cast<std::size_t>(mode_at - modes_.begin())];
  switch (key) {
    case Qt::Key_Insert:
      finish_start_up();
      screen_->start_adding(false);
      return true;
    case Qt::Key_Escape:
      if (review_screen::escape_ends_program(mode)) close();
      return true;
    case Qt::Key_Down:
    case Qt::Key_Up: {
      const auto next =
          screen_->mode_focus_after(mode, key == Qt::Key_Up ? focus_move::up : focus_move::down);
      if (next) button(*next)->setFocus(Qt::TabFocusReason);
      return next.has_value();
    }
    default:
      return false;
  }
}

void main_window::keyPressEvent(QKeyEvent* event) {
  // Before attach every key gets the window's normal handling.
  if (!screen_) return QMainWindow::keyPressEvent(event);
  // A key held down steps once.
  if (event->isAutoRepeat()) return;
  const int key = event->key();
  // The keypad modifier is ignored, so keypad digits and Enter count as plain; with Ctrl, Alt or
  // Shift they fall through to the base class.
  const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  switch (key) {
    case Qt::Key_Escape:
      screen_->key(main_key::escape);
      return;
    case Qt::Key_Delete:
      screen_->key(main_key::del);
      return;
    case Qt::Key_Insert:
      finish_start_up();
      screen_->key(main_key::insert);
      return;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (!plain) break;
      screen_->ok_key();
      return;
    case Qt::Key_R:
      if (!plain) break;
      // The answer's sounds once it is visible and has some, else the question's.
      replay_sounds(answer_->isVisible() && !answer_->sounds().empty() ? pane::answer
                                                                       : pane::question);
      return;
    default:
      if (plain && key >= Qt::Key_0 && key <= Qt::Key_0 + highest_grade) {
        screen_->grade_key(key - Qt::Key_0);
        return;
      }
      break;
  }
  QMainWindow::keyPressEvent(event);
}

void main_window::closeEvent(QCloseEvent* event) {
  // Asked to close inside a session call (a sync, a question): once it returns.
  if (busy_ > 0) {
    event->ignore();
    run_or_defer([this] { close(); });
    return;
  }
  // Only the first accepted close shuts the screen down; later close events are just accepted.
  if (!closed_ && screen_) {
    // A new item being typed is never dropped silently.
    if (no_questions_) {
      screen_->queue_typed_item();
    } else if (!screen_->may_close() || (browser_ && !browser_->close())) {
      // The browser saves what was typed in it as it closes, or asks.
      event->ignore();
      return;
    }
    // Timers are stopped so no timer work reaches the screen after shutdown; edit mode is stored
    // in the settings before the close handler runs.
    closed_ = true;
    for (QTimer& t : block_timers_) t.stop();
    queue_timer_.stop();
    save_timer_.stop();
    screen_->shutdown();
    settings_.editmode = screen_->settings().edit_mode ? 1 : 0;
    if (close_handler_) close_handler_();
  }
  event->accept();
}

void main_window::close_without_questions() {
  // The flag holds only for the length of this close call.
  no_questions_ = true;
  close();
  no_questions_ = false;
}

// --- The queue file -------------------------------------------------------------------

void main_window::queue_file_touched() {
  // Called for directory and file changes alike; changed() decides whether the file really
  // differs, and only then is the read scheduled.
  const QString path = QString::fromStdString(queue_file_->path());
  // The watch on a file ends when it is replaced by a rename.
  if (!watcher_.files().contains(path) && QFileInfo::exists(path)) watcher_.addPath(path);
  if (queue_file_->changed()) queue_timer_.start();
}

void main_window::read_queue_file() {
  // Nothing is read after closing; the screen's counts are refreshed after each read.
  if (closed_) return;
  session_->read_queue_changes();
  screen_->counts_changed();
}

// --- Sync -------------------------------------------------------------------------------

void main_window::run_sync(sync_command command, int first_mode) {
  // Busy for the whole sync, so clicks, timers and saves wait until it returns; the spinner
  // callback keeps the window painted meanwhile.
  finish_start_up();
  busy_scope busy(*this);
  sync_.run(*session_, *screen_, settings_, command, first_mode, [this] { spin(); });
}

void main_window::spin() {
  const auto now = std::chrono::steady_clock::now();
  // At most one frame each 150 ms, shown in the question pane; phases run 3, 2, 1, 0, then 3
  // again.
  if (!spinner_changed_ || now - *spinner_changed_ >= spinner_step) {
    question_->setPlainText(tr_text(window_text::spinner[spinner_phase_]));
    spinner_phase_ = spinner_phase_ == 0 ? 3 : spinner_phase_ - 1;
    spinner_changed_ = now;
  }
  // Painting and the desktop's pings, so that the window never looks hung;
  // input waits, and whatever would enter the session is deferred (busy).
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// --- Import from a file -------------------------------------------------------------------

void main_window::import_from_file() {
  finish_start_up();
  // The item on screen is written back before the database changes.
  if (!screen_->leave_for_command()) return;
  busy_scope busy(*this);
  // An empty name means the dialog was cancelled: nothing is imported, but layout and focus are
  // still restored.
  const QString file = QFileDialog::getOpenFileName(
      this, tr_text(window_text::import_caption), QDir::homePath(),
      tr_text(window_text::import_filter), nullptr, QFileDialog::DontUseNativeDialog);
  if (!file.isEmpty()) app::import_chosen_file(*session_, *screen_, settings_, file.toStdString());
  after_dialog();
}

// --- Boxes for the dialogs still to come --------------------------------------------------

void main_window::information(const bilingual_text& caption, const QString& text) {
  // Holds no busy_scope itself; its callers do.
  QMessageBox box(QMessageBox::Information, tr_text(caption), text, QMessageBox::NoButton, this);
  box.addButton(tr_text(window_text::ok), QMessageBox::AcceptRole);
  box.exec();
  after_dialog();
}

// As after every dialog of the menus: the focus goes where the screen says.
void main_window::after_dialog() {
  // Layout first, then the focus goes to the mode button the screen names, if it names one.
  layout();
  if (const auto mode = screen_->mode_focus_after_dialog())
    button(*mode)->setFocus(Qt::OtherFocusReason);
}

void main_window::about() {
  {
    // The scope ends before after_dialog, so the waiting work is posted before layout and focus
    // are restored.
    busy_scope busy(*this);
    run_about_dialog(this, language_);
  }
  after_dialog();
}

void main_window::statistics() {
  finish_start_up();
  // The figures are gathered before the dialog opens, outside the busy scope.
  const statistics_figures figures = app::statistics_page_figures(*session_);
  {
    busy_scope busy(*this);
    run_statistics_dialog(this, figures, language_);
  }
  after_dialog();
}

void main_window::settings_box() {
  busy_scope busy(*this);
  const settings_dialog_outcome outcome =
      run_settings_dialog(this, settings_, language_, run_folder_browser);
  // Needs attach: the start-up state is dereferenced, and the soft limit from before the dialog is
  // handed over with the current settings.
  app::apply_changed_settings(settings_, outcome.softlimit_before, *session_, *screen_, *start_);
  after_dialog();
}

void main_window::fonts_box() {
  busy_scope busy(*this);
  // The panes' current fonts are the dialog's starting values; the callback applies each change
  // while it is open.
  run_fonts_dialog(this, settings_, language_, {question_->font(), answer_->font()},
                   [this] { apply_pane_fonts(); });
  after_dialog();
}

// The Fonts dialog applies each change at once.
void main_window::apply_pane_fonts() {
  // Built the same way as in build_controls; layout follows, as text heights change with the font.
  question_->setFont(pane_font(settings_.qcleartype, settings_.qfontsize, settings_.qfontface));
  answer_->setFont(pane_font(settings_.acleartype, settings_.afontsize, settings_.afontface));
  layout();
}

// Edit > Categories: the tree to edit and the scheduled reviews' filter,
// kept for the next review started with a long press.
void main_window::categories_box() {
  finish_start_up();
  // The item on screen is written back before categories may change.
  if (!screen_->leave_for_command()) return;
  // The dialog's result is not used here.
  categories(selection_mode::scheduled_reviews);
  // A category deleted with its items changes today's counts.
  screen_->counts_changed();
  after_dialog();
}

void main_window::sync_account_box() {
  busy_scope busy(*this);
  // Kept at once: the next sync may come before the program ends.
  if (run_sync_account_dialog(this, settings_, language_) && save_settings_) save_settings_();
  after_dialog();
}

}  // namespace mnemara
