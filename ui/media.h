// Sounds and images of item texts. Sounds play asynchronously, on a thread
// of their own (the media back end takes a while to start, and to stop a
// sound that failed), and fail silently; each new one cuts the one before
// off. Images open in
// mnemara-image, our small viewer, started detached with the path as its
// one argument (no shell).
#pragma once

#include <QObject>
#include <QString>
#include <QThread>
#include <atomic>
#include <memory>
#include <string_view>

namespace mnemara {

class sound_player : public QObject {
  Q_OBJECT

 public:
  explicit sound_player(QObject* parent = nullptr);
  ~sound_player() override;
  void play(std::string_view file);
  // The last sound could not be played. The back end finds that out a
  // moment after play(); an empty path plays nothing and fails nothing.
  bool failed() const;

 signals:
  // A sound was asked for; it plays unless it fails.
  void started(const QString& file);

 private:
  class backend;
  QThread thread_;
  QObject* host_ = nullptr;  // on thread_, where the back end is made and used
  std::unique_ptr<backend> backend_;
  // The play() asked for last; a failure counts only for it.
  std::atomic<unsigned> requested_{0};
  std::atomic<bool> failed_{false};
};

// Starts the viewer beside this program (else the one on PATH); false when
// it could not be started. A missing file is the viewer's to report.
bool open_image_file(std::string_view file);

}  // namespace mnemara
