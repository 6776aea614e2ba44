#include "ui/shell.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QDesktopServices>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTranslator>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "app/data_dir_check.h"
#include "app/window_size.h"
#include "platform/system_error_text.h"
#include "session/damaged_database.h"
#include "session/formatted.h"
#include "settings/settings_file.h"
#include "ui/main_window.h"
#include "ui/single_instance.h"
#include "ui/window_texts.h"

namespace mnemara {
namespace {

// Our own group in the settings file, beside the values the program shares
// with its other front ends.
constexpr const char* geometry_key = "window/geometry";

// How long after the start the window manager may take to frame the window.
constexpr int frame_wait_ms = 3000;

// A signal handler may only write: the pipe wakes the event loop, which
// closes the window.
int terminate_pipe[2] = {-1, -1};

void on_terminate(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(terminate_pipe[1], &byte, 1);
}

}  // namespace

shell::shell(shell_options options)
    : options_(std::move(options)), language_(options_.language.value_or(system_text_language())) {}

shell::~shell() {
  if (terminate_notifier_) ::signal(SIGTERM, SIG_DFL);
  // The window goes first: it refers to the screen and the session.
  window_.reset();
  screen_.reset();
  session_.reset();
}

// Qt's own texts (the file dialog's labels and columns, a text field's
// context menu) follow the program's language when Qt's translations are
// installed; without them they stay in English.
void shell::use_qt_texts_in_language() {
  if (language_ != text_language::polish) return;
  qt_texts_ = std::make_unique<QTranslator>();
  if (qt_texts_->load("qtbase_pl", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(qt_texts_.get());
}

std::optional<int> shell::start() {
  use_qt_texts_in_language();
  if (options_.single_instance) {
    instance_ = std::make_unique<single_instance>();
    if (!instance_->claim()) return 0;
  }
  settings_ = load_settings(options_.settings_file);
  window_ = std::make_unique<main_window>(language_, settings_);
  restore_geometry();
  session_.emplace(*window_, language_);
  session_->set_save_timing(options_.saving);

  auto tr = [this](const bilingual_text& t) {
    return QString::fromUtf8(in_language(t, language_));
  };
  app::data_dir_prompts prompts;
  prompts.default_dir = [] {
    settings defaults;
    default_data_dir(defaults);
    return defaults.pathtodatadir;
  };
  open_result opened = open_result::not_accessible;
  // The prediction engine starts once the first screen is up.
  prompts.open = [this, &opened](const std::string& dir) {
    opened = session_->open(dir, prediction_engine::leave_closed);
    return opened != open_result::not_accessible;
  };
  prompts.missing = [&](const std::string& missing, const std::string& default_dir) {
    QMessageBox box(
        QMessageBox::Warning, tr(window_text::missing_caption),
        QString::fromStdString(formatted(in_language(window_text::missing_question, language_),
                                         missing.c_str(), default_dir.c_str())),
        QMessageBox::NoButton, window_.get());
    QPushButton* create = box.addButton(tr(window_text::create_folder), QMessageBox::AcceptRole);
    QPushButton* use_default =
        box.addButton(tr(window_text::use_default_folder), QMessageBox::AcceptRole);
    QPushButton* quit = box.addButton(tr(window_text::quit), QMessageBox::RejectRole);
    // Nothing is made or switched by a key pressed in passing.
    box.setDefaultButton(quit);
    box.setEscapeButton(quit);
    box.exec();
    if (box.clickedButton() == create) return app::missing_folder_choice::create;
    if (box.clickedButton() == use_default) return app::missing_folder_choice::use_default;
    return app::missing_folder_choice::quit;
  };
  prompts.use_default = [&](const std::string& failed, const std::string& default_dir) {
    QMessageBox box(QMessageBox::Warning, tr(window_text::cannot_access_caption),
                    QString::fromStdString(
                        formatted(in_language(window_text::cannot_access_question, language_),
                                  failed.c_str(), default_dir.c_str())),
                    QMessageBox::NoButton, window_.get());
    // Why, in a few words ("permission denied", "the disk is read-only").
    box.setInformativeText(QString::fromStdString(session_->why_not_accessible()));
    QPushButton* yes = box.addButton(tr(window_text::yes), QMessageBox::YesRole);
    box.addButton(tr(window_text::no), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.exec();
    return box.clickedButton() == yes;
  };
  prompts.give_up = [&](const char* text) {
    QMessageBox box(QMessageBox::Critical, tr(window_text::not_accessible_caption),
                    QString::fromUtf8(text), QMessageBox::NoButton);
    box.setInformativeText(QString::fromStdString(session_->why_not_accessible()));
    box.addButton(tr(window_text::ok), QMessageBox::AcceptRole);
    box.exec();
  };
  if (const std::optional<int> code = app::open_data_directory(settings_, language_, prompts))
    return code;
  if (opened == open_result::damaged) {
    if (const std::optional<int> code = answer_damage()) return code;
  }

  screen_.emplace(*session_, *window_, review_screen_settings_of(settings_));
  window_->attach(*session_, *screen_);
  window_->set_close_handler([this] { close_down(); });
  window_->set_settings_saver([this] { save_settings(settings_, options_.settings_file); });
  screen_->show_start();
  window_->QMainWindow::show();
  // Its frame is known once it is shown, and on a desktop only once the
  // window manager has framed it: it is fitted again when the frame comes.
  fit_to_screen();
  window_->installEventFilter(this);
  QTimer::singleShot(frame_wait_ms, this, [this] { framing_ = false; });
  window_->layout();
  window_->begin();

  if (instance_) {
    connect(instance_.get(), &single_instance::raise_requested, window_.get(), [this] {
      window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
      window_->raise();
      window_->activateWindow();
    });
    // The today item asks while the window holds the database's lock.
    instance_->set_due_count([this] {
      if (session_ && session_->is_open() && !window_->busy())
        last_due_count_ = static_cast<int>(session_->counts().due_today);
      return last_due_count_;
    });
  }
  close_on_terminate();
  return std::nullopt;
}

// The database cannot be read: the box says which file and why, and offers
// the newest backup that reads, the folder, or to quit (exit code 1; the
// lock is released already).
std::optional<int> shell::answer_damage() {
  auto tr = [this](const bilingual_text& t) {
    return QString::fromUtf8(in_language(t, language_));
  };
  for (;;) {
    const damaged_database damage = session_->damage();
    QMessageBox box(QMessageBox::Critical, tr(damage_text::caption),
                    QString::fromStdString(damage_explanation(damage, language_)),
                    QMessageBox::NoButton, window_.get());
    box.setObjectName("damaged_database");
    QPushButton* open = nullptr;
    if (damage.backup)
      open = box.addButton(
          QString::fromStdString(formatted(in_language(damage_text::open_backup, language_),
                                           damage.backup->file.date.c_str())),
          QMessageBox::AcceptRole);
    QPushButton* folder = box.addButton(tr(damage_text::show_folder), QMessageBox::ActionRole);
    QPushButton* quit = box.addButton(tr(damage_text::quit), QMessageBox::RejectRole);
    box.setDefaultButton(open ? open : quit);
    box.setEscapeButton(quit);
    box.exec();
    if (box.clickedButton() == folder) {
      QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(damage.directory)));
      continue;
    }
    if (!open || box.clickedButton() != open) return 1;
    const open_result result = session_->open_backup(damage.directory, damage.backup->file,
                                                     prediction_engine::leave_closed);
    if (result != open_result::damaged && result != open_result::not_accessible)
      return std::nullopt;
    QMessageBox failed(
        QMessageBox::Critical, tr(damage_text::caption),
        QString::fromStdString(formatted(in_language(damage_text::backup_failed, language_),
                                         damage.backup->file.date.c_str(),
                                         system_error_text(errno, language_).c_str())),
        QMessageBox::NoButton, window_.get());
    failed.addButton(tr(window_text::ok), QMessageBox::AcceptRole);
    failed.exec();
  }
}

void shell::close_on_terminate() {
  if (terminate_pipe[0] < 0 && ::pipe2(terminate_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  terminate_notifier_ = std::make_unique<QSocketNotifier>(terminate_pipe[0], QSocketNotifier::Read);
  connect(terminate_notifier_.get(), &QSocketNotifier::activated, this, [this] {
    char drained[16];
    while (::read(terminate_pipe[0], drained, sizeof drained) > 0) {
    }
    close_when_idle();
  });
  struct sigaction action {};
  action.sa_handler = on_terminate;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
}

void shell::close_when_idle() {
  // Inside a session call (a question, a sync) the window cannot close yet:
  // a question is answered as Escape would, a sync is waited for.
  if (window_->busy()) {
    if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    QTimer::singleShot(200, this, [this] { close_when_idle(); });
    return;
  }
  window_->close_without_questions();
}

void shell::close_down() {
  if (session_->close() == close_result::not_saved) {
    exit_code_ = 1;
    auto tr = [this](const bilingual_text& t) {
      return QString::fromUtf8(in_language(t, language_));
    };
    QMessageBox box(QMessageBox::Critical, tr(window_text::not_saved_caption),
                    QString::fromStdString(formatted(in_language(window_text::not_saved, language_),
                                                     settings_.pathtodatadir.c_str())),
                    QMessageBox::NoButton);
    box.addButton(tr(window_text::ok), QMessageBox::AcceptRole);
    box.exec();
  }
  save_settings(settings_, options_.settings_file);
  save_geometry();
}

void shell::restore_geometry() {
  const std::unique_ptr<QSettings> file = open_settings_for_reading(options_.settings_file);
  const QByteArray geometry = file ? file->value(geometry_key).toByteArray() : QByteArray();
  kept_size_ = !geometry.isEmpty() && window_->restoreGeometry(geometry);
}

// The first start takes the screen's free area in the handheld's upright
// shape; a kept size comes back, no larger than the screen shows now (also
// one scaled up since), and the window lies wholly on it: the grade buttons
// sit at the bottom edge.
void shell::fit_to_screen() {
  const QScreen* screen = window_->screen();
  if (!screen) return;
  const QRect room = screen->availableGeometry();
  const QSize frame = window_->frameGeometry().size() - window_->geometry().size();
  fitted_frame_ = frame;
  app::window_room fit;
  fit.free = {room.width() - frame.width(), room.height() - frame.height()};
  fit.device_pixel_ratio = window_->devicePixelRatioF();
  fit.minimum_width = window_->minimumWidth();
  std::optional<app::window_extent> kept;
  if (kept_size_) kept = app::window_extent{window_->width(), window_->height()};
  const app::window_extent size = app::window_size_for(fit, kept);
  window_->resize(size.width, size.height);
  const QRect outer = window_->frameGeometry();
  int x = std::clamp(outer.x(), room.left(), room.right() + 1 - outer.width());
  int y = std::clamp(outer.y(), room.top(), room.bottom() + 1 - outer.height());
  if (!kept_size_) {
    x = room.x() + (room.width() - outer.width()) / 2;
    y = room.y();
  }
  if (x != outer.x() || y != outer.y()) window_->move(x, y);
}

bool shell::eventFilter(QObject* watched, QEvent* event) {
  const bool framed = event->type() == QEvent::Move || event->type() == QEvent::Resize;
  if (framing_ && watched == window_.get() && framed &&
      window_->frameGeometry().size() - window_->geometry().size() != fitted_frame_)
    fit_to_screen();
  return QObject::eventFilter(watched, event);
}

void shell::save_geometry() const {
  const std::unique_ptr<settings_draft> file = open_settings_for_writing(options_.settings_file);
  if (!file) return;
  file->setValue(geometry_key, window_->saveGeometry());
  finish_writing(*file);
}

}  // namespace mnemara
