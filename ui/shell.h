// mnemarapad's start and end: one copy per user, the settings, the data
// directory with its three tries, the session and the review screen behind
// the main window, and on closing the database saved before the settings.
#pragma once

#include <QObject>
#include <QSize>
#include <QSocketNotifier>
#include <QTranslator>
#include <memory>
#include <optional>
#include <string>

#include "session/learning_session.h"
#include "session/review_screen.h"
#include "settings/settings.h"

namespace mnemara {

class main_window;
class single_instance;

struct shell_options {
  std::string settings_file = settings_file_path();
  // Off in tests, which must not meet a mnemarapad the user runs.
  bool single_instance = true;
  // None: the locale's.
  std::optional<text_language> language;
  // When the database is saved as the person goes (tests make it quick).
  save_timing saving;
};

class shell : public QObject {
  Q_OBJECT

 public:
  explicit shell(shell_options options = {});
  ~shell() override;

  // Everything up to the first screen. None when the window is up; else the
  // program ends at once with that exit code (another copy runs, no data
  // directory could be used, or its database cannot be read and the person
  // chose to quit).
  std::optional<int> start();
  // Once the window has closed: 0, or 1 when the database was not saved.
  int exit_code() const { return exit_code_; }

  main_window& window() { return *window_; }
  learning_session& session() { return *session_; }
  review_screen& screen() { return *screen_; }
  const settings& current_settings() const { return settings_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::optional<int> answer_damage();
  void close_down();
  // SIGTERM (a desktop logout) closes the window as Ctrl+Q does, saving.
  void close_on_terminate();
  void close_when_idle();
  void use_qt_texts_in_language();
  void restore_geometry();
  void fit_to_screen();
  void save_geometry() const;

  shell_options options_;
  text_language language_;
  settings settings_;
  std::unique_ptr<single_instance> instance_;
  std::unique_ptr<main_window> window_;
  std::optional<learning_session> session_;
  std::optional<review_screen> screen_;
  std::unique_ptr<QSocketNotifier> terminate_notifier_;
  std::unique_ptr<QTranslator> qt_texts_;
  int exit_code_ = 0;
  int last_due_count_ = 0;
  // The window came back with the size it had when it closed.
  bool kept_size_ = false;
  // The frame the window was last fitted with; until the window manager's
  // frame is known, each new one fits it again.
  QSize fitted_frame_;
  bool framing_ = true;
};

}  // namespace mnemara
