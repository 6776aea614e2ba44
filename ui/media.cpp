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

// Made on the first sound: the media back end takes a while to start and
// many sessions play nothing.
struct sound_player::backend {
  QSoundEffect wave;
  QMediaPlayer player;
  QAudioOutput output;
  enum { none, wave_playing, player_playing } current = none;
  backend() { player.setAudioOutput(&output); }
};

sound_player::sound_player(QObject* parent) : QObject(parent) {}

sound_player::~sound_player() = default;

void sound_player::play(std::string_view file) {
  if (!backend_) backend_ = std::make_unique<backend>();
  backend_->wave.stop();
  backend_->player.stop();
  backend_->current = backend::none;
  const QString path = from_utf8(file);
  if (path.isEmpty()) return;
  // Both report a file they cannot play only through their status: nothing
  // is heard and nothing is shown.
  const QUrl url = QUrl::fromLocalFile(path);
  if (path.endsWith(QLatin1String(".wav"), Qt::CaseInsensitive)) {
    backend_->wave.setSource(url);
    backend_->wave.play();
    backend_->current = backend::wave_playing;
  } else {
    backend_->player.setSource(url);
    backend_->player.play();
    backend_->current = backend::player_playing;
  }
  emit started(path);
}

bool sound_player::failed() const {
  if (!backend_) return false;
  switch (backend_->current) {
    case backend::wave_playing:
      return backend_->wave.status() == QSoundEffect::Error;
    case backend::player_playing:
      return backend_->player.mediaStatus() == QMediaPlayer::InvalidMedia ||
             backend_->player.error() != QMediaPlayer::NoError;
    case backend::none:
      break;
  }
  return false;
}

bool open_image_file(std::string_view file) {
  if (file.empty()) return false;
  QString viewer = QCoreApplication::applicationDirPath() + '/' + viewer_name;
  if (!QFileInfo(viewer).isExecutable()) viewer = QStandardPaths::findExecutable(viewer_name);
  return !viewer.isEmpty() && QProcess::startDetached(viewer, {from_utf8(file)});
}

}  // namespace mnemara
