// Pictures of item texts, decoded off the UI thread at the width a pane
// shows them and the screen's pixel density, and kept in a small cache so
// that an answer's pictures and an item seen again show at once.
#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QTimer>
#include <deque>
#include <optional>
#include <utility>

namespace mnemara {

enum class picture_problem { none, not_found, unreadable, too_large };

struct picture_request {
  QString file;
  int width = 0;      // logical pixels across, at most
  qreal density = 1;  // device pixels per logical pixel
  bool operator==(const picture_request&) const = default;
};

struct decoded_picture {
  // Its device pixel ratio set: drawn at its logical size it is crisp.
  QImage image;
  picture_problem problem = picture_problem::none;
};

// Reads one picture. One wider than the request is scaled down while it is
// read (a large JPEG is never decoded whole); a narrower one keeps its own
// size in logical pixels. Safe on any thread.
decoded_picture decode_picture(const picture_request& request);

class picture_cache : public QObject {
  Q_OBJECT

 public:
  explicit picture_cache(QObject* parent = nullptr);
  ~picture_cache() override;

  // The picture once decoded; until then none, and it waits to be read:
  // decoded() follows.
  std::optional<decoded_picture> find(const picture_request& request);
  // Reading starts when a pane has painted the text that came with its
  // pictures, so that the text never waits for a core; else after a moment.
  void start_reading();

 signals:
  void decoded(const QString& file);

 private:
  void queue(const picture_request& request);
  void start_next();
  void keep(const picture_request& request, const decoded_picture& picture);

  std::deque<std::pair<picture_request, decoded_picture>> kept_;  // most recent first
  std::deque<picture_request> waiting_;
  std::optional<picture_request> running_;
  QTimer start_later_;
  // Last: destroyed first, it waits for the picture being read.
  QThreadPool pool_;
};

}  // namespace mnemara
