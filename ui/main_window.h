// The main window: two panes, the mode, grade and OK buttons, the menu bar
// with its Stop and Skip buttons. It shows what the review screen tells it
// and forwards clicks, keys and timers back; the review logic is all in
// session/review_screen.h.
#pragma once

#include <QFileSystemWatcher>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/program_start.h"
#include "app/queue_file_change.h"
#include "app/sync_command.h"
#include "dialogs/categories_dialog.h"
#include "dialogs/item_browser_window.h"
#include "session/learning_session.h"
#include "session/review_screen.h"
#include "session/review_screen_view.h"
#include "settings/settings.h"

class QAction;
class QMenu;
class QPlainTextEdit;

namespace mnemara {

class picture_cache;
class review_button;
class review_pane;
class sound_player;

// The menu commands, for the shell and the tests.
enum class window_command {
  settings,
  fonts,
  import_file,
  autosync,
  import_database,
  sync_account,
  export_database,
  exit,
  delete_item,
  cancel_last_grade,
  edit_mode,
  categories,
  browse_items,
  about,
  statistics,
  stop,
  skip,
};

class main_window : public QMainWindow, public review_screen_view {
  Q_OBJECT

 public:
  // The settings live as long as the window; edit mode is written back to
  // them when the window closes.
  main_window(text_language language, settings& s);
  ~main_window() override;

  // Once the database is open: the review screen the window forwards to.
  void attach(learning_session& session, review_screen& screen);
  // Starts the deferred start-up work and the watch on queue.txt.
  void begin();
  // Runs once, after the item on screen was written back, while the window
  // closes: the database is saved there.
  void set_close_handler(std::function<void()> handler) { close_handler_ = std::move(handler); }
  // Saves the settings record where the program keeps it.
  void set_settings_saver(std::function<void()> saver) { save_settings_ = std::move(saver); }
  // The prediction engine and today's load limit; at once when a command
  // comes before the start-up timer.
  void finish_start_up();
  bool started_up() const { return start_ && start_->finished(); }
  // Closes without asking anything (a logout): a new item being typed is
  // queued rather than dropped.
  void close_without_questions();
  // Inside a session call (a modal question, a sync): the session must not
  // be entered again.
  bool busy() const { return busy_ > 0; }

  QPlainTextEdit* pane_widget(pane which) const;
  review_pane* pane_of(pane which) const;
  review_button* button(screen_control control) const;
  QWidget* widget(screen_control control) const;
  QAction* action(window_command command) const;
  QMenu* edit_menu() const { return edit_menu_; }

  // review_screen_view
  void set_pane_text(pane which, std::string_view text) override;
  std::string pane_text(pane which) const override;
  void set_visible(screen_control control, bool visible) override;
  void set_enabled(screen_control control, bool enabled) override;
  void focus(screen_control control) override;
  void set_menu_button_enabled(menu_button which, bool enabled) override;
  void set_title(std::string_view title) override;
  void show_grade_labels(const grade_labels& labels) override;
  std::string first_steps() const override;
  void set_placeholders(std::string_view question, std::string_view answer) override;
  void layout() override;
  void start_timer(block_timer which, std::chrono::milliseconds delay) override;
  void stop_timer(block_timer which) override;
  void train_after_paint(std::chrono::milliseconds budget) override;
  bool shows_pictures() const override { return true; }
  void set_pane_media(pane which, const pane_media& media, bool with_marker) override;
  void prefetch_pictures(const std::vector<std::string>& files) override;
  void play_sound(std::string_view file) override;
  void open_image(std::string_view file) override;
  category_choice choose_review_categories() override;
  std::optional<std::uint16_t> choose_new_item_category() override;
  void inform(std::string_view caption, std::string_view text) override;
  bool ask_yes_no(std::string_view caption, std::string_view question) override;
  bool ask_yes_no_default_no(std::string_view caption, std::string_view question) override;
  void show(std::string_view message) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void build_menus();
  void build_controls();
  void connect_pane(review_pane* p, pane which);
  void update_pane_typing();
  // R and the play mark: the sounds of the answer once it has any, else the
  // question's.
  void replay_sounds(pane which);
  QAction* add_command(QMenu* menu, window_command command, const bilingual_text& label,
                       const QKeySequence& key, std::function<void()> handler);
  bool button_key(review_button* pressed, QKeyEvent* event);
  bool leaves_undo_to_window(QObject* watched, QEvent* event) const;
  void mode_clicked(review_mode mode);
  void update_edit_menu();
  QString tr_text(const bilingual_text& t) const;

  // Work that must not run inside a session call (a modal box, a sync) waits
  // until that call has returned.
  void run_or_defer(std::function<void()> work);
  void flush_deferred();
  // A session call from here to the end of the scope: then the waiting work
  // runs.
  class busy_scope {
   public:
    explicit busy_scope(main_window& window);
    ~busy_scope();
    busy_scope(const busy_scope&) = delete;
    busy_scope& operator=(const busy_scope&) = delete;

   private:
    main_window& window_;
  };

  void queue_file_touched();
  void read_queue_file();
  void save_if_due();
  void tell_save_failure();

  void run_sync(sync_command command, int first_mode);
  void spin();
  void import_from_file();

  void about();
  void statistics();
  // Edit > Browse items: one browser, raised when it is open already.
  void browse_items();
  void settings_box();
  void fonts_box();
  void apply_pane_fonts();
  void sync_account_box();
  void categories_box();
  void information(const bilingual_text& caption, const QString& text);
  bool ask(std::string_view caption, std::string_view question, bool yes_by_default);
  void after_dialog();
  categories_dialog_result categories(selection_mode mode);

  text_language language_;
  settings& settings_;
  learning_session* session_ = nullptr;
  review_screen* screen_ = nullptr;
  sound_player* sounds_ = nullptr;
  picture_cache* pictures_ = nullptr;
  // Pictures arrive one by one: one layout for those of one moment.
  QTimer media_layout_;

  QWidget* central_ = nullptr;
  review_pane* question_ = nullptr;
  review_pane* answer_ = nullptr;
  std::array<review_button*, 4> modes_{};
  std::array<review_button*, grade_count> grades_{};
  review_button* ok_ = nullptr;
  std::array<QAction*, static_cast<std::size_t>(window_command::skip) + 1> actions_{};
  QPointer<item_browser_window> browser_;
  QMenu* edit_menu_ = nullptr;

  std::array<QTimer, 3> block_timers_;
  QTimer start_up_timer_;
  std::optional<app::program_start> start_;

  QFileSystemWatcher watcher_;
  QTimer queue_timer_;
  QTimer save_timer_;
  bool save_failure_told_ = false;
  std::optional<app::queue_file_change> queue_file_;

  int busy_ = 0;
  std::vector<std::function<void()>> deferred_;
  app::sync_command_run sync_;
  int spinner_phase_ = 3;
  std::optional<std::chrono::steady_clock::time_point> spinner_changed_;

  std::function<void()> close_handler_;
  std::function<void()> save_settings_;
  bool closed_ = false;
  bool no_questions_ = false;
};

}  // namespace mnemara
