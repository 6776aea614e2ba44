/*
 * Plays sounds on a thread of their own and starts the image viewer. sound_player::play numbers
 * each request and clears failed_. On the first non-empty path it also makes a host object on the
 * sound thread and starts that thread. There the backend is made on first use and told what to
 * play. The backend writes a failure into its owner's failed_ only while its request number still
 * equals requested_. The destructor destroys the backend on its own thread before it stops that
 * thread.
 */
#include "ui/media.h"

#include <QAudioOutput>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QProcess>
#include <QSoundEffect>
#include <QStandardPaths>
#include <QUrl>

namespace mnemara {
namespace {

constexpr const char* viewer_name = "mnemara-image";

QString from_utf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// Made on the first sound, on the sound thread: many sessions play nothing.
class sound_player::backend : public QObject {
 public:
  explicit backend(sound_player& owner) : owner_(owner) {
    player_.setAudioOutput(&output_);
    connect(&wave_, &QSoundEffect::statusChanged, this, &backend::note_failure);
    connect(&player_, &QMediaPlayer::mediaStatusChanged, this, &backend::note_failure);
    connect(&player_, &QMediaPlayer::errorOccurred, this, &backend::note_failure);
  }

  // Both players are stopped before anything else, so each request cuts off the sound before it;
  // an empty path stops and plays nothing.
  void play(const QString& path, unsigned request) {
    request_ = request;
    wave_.stop();
    player_.stop();
    current_ = none;
    if (path.isEmpty()) return;
    // Both report a file they cannot play only through their status:
    // nothing is heard and nothing is shown.
    const QUrl url = QUrl::fromLocalFile(path);
    // Only a .wav suffix, in any case, goes to QSoundEffect; every other path goes to
    // QMediaPlayer.
    if (path.endsWith(QLatin1String(".wav"), Qt::CaseInsensitive)) {
      wave_.setSource(url);
      wave_.play();
      current_ = wave_playing;
    } else {
      player_.setSource(url);
      player_.play();
      current_ = player_playing;
    }
    // Checked once right away as well, in case the status already shows an error when play
    // returns.
    note_failure();
  }

 private:
  bool failed() const {
    switch (current_) {
      case wave_playing:
        return wave_.status() == QSoundEffect::Error;
      case player_playing:
        return player_.mediaStatus() == QMediaPlayer::InvalidMedia ||
               player_.error() != QMediaPlayer::NoError;
      case none:
        break;
    }
    return false;
  }

  // A late word about a sound cut off since says nothing of the new one.
  void note_failure() {
    if (request_ == owner_.requested_ && failed()) owner_.failed_ = true;
  }

  sound_player& owner_;
  QSoundEffect wave_;
  QMediaPlayer player_;
  QAudioOutput output_;
  enum { none, wave_playing, player_playing } current_ = none;
  unsigned request_ = 0;
};

sound_player::sound_player(QObject* parent) : QObject(parent) { thread_.setObjectName("sounds"); }

sound_player::~sound_player() {
  if (!host_) return;
  // The media objects go on their own thread.
  QMetaObject::invokeMethod(
      host_, [this] { backend_.reset(); }, Qt::BlockingQueuedConnection);
  thread_.quit();
  thread_.wait();
  // The host is deleted only after the thread has finished, so no event for it is still being
  // handled.
  delete host_;
}

void sound_player::play(std::string_view file) {
  // Numbered and cleared on the caller's thread, so failed() reads false at once for the new
  // request.
  const unsigned request = ++requested_;
  failed_ = false;
  const QString path = from_utf8(file);
  if (!host_) {
    // Before the thread exists there is nothing to stop, so an empty path starts no thread.
    if (path.isEmpty()) return;
    host_ = new QObject;
    host_->moveToThread(&thread_);
    thread_.start();
  }
  // Queued to the host's thread, so the backend and its media objects are made and used there.
  QMetaObject::invokeMethod(host_, [this, path, request] {
    if (!backend_) backend_ = std::make_unique<backend>(*this);
    backend_->play(path, request);
  });
  if (!path.isEmpty()) emit started(path);
}

bool sound_player::failed() const { return failed_; }

bool open_image_file(std::string_view file) {
  if (file.empty()) return false;
  QString viewer = QCoreApplication::applicationDirPath() + '/' + viewer_name;
  if (!QFileInfo(viewer).isExecutable()) viewer = QStandardPaths::findExecutable(viewer_name);
  // An empty viewer means none was found, beside the program or on PATH.
  return !viewer.isEmpty() && QProcess::startDetached(viewer, {from_utf8(file)});
}

}  // namespace mnemara
