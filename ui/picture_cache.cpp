#include "ui/picture_cache.h"

#include <QFileInfo>
#include <QImageIOHandler>
#include <QImageReader>
#include <QMetaObject>
#include <algorithm>
#include <cmath>

namespace mnemara {
namespace {

// What Qt's reader allocates at most by default (256 MB of 32-bit pixels):
// a larger picture is refused before any of it is read.
constexpr qint64 max_picture_pixels = 64LL * 1024 * 1024;
// A few items' worth, question and answer, at two widths.
constexpr std::size_t kept_pictures = 12;
// When no pane paints (pictures read ahead), reading starts after this.
constexpr int unpainted_start_ms = 20;

bool turned(const QImageReader& reader) {
  return reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
}

decoded_picture problem(picture_problem p) { return {QImage(), p}; }

}  // namespace

decoded_picture decode_picture(const picture_request& request) {
  if (!QFileInfo(request.file).isAbsolute() || !QFileInfo::exists(request.file))
    return problem(picture_problem::not_found);
  QImageReader reader(request.file);
  reader.setAutoTransform(true);
  const QSize stored = reader.size();
  if (!stored.isValid()) return problem(picture_problem::unreadable);
  if (qint64(stored.width()) * stored.height() > max_picture_pixels)
    return problem(picture_problem::too_large);
  // The size as shown, after the orientation its file gives.
  const QSize shown = turned(reader) ? stored.transposed() : stored;
  const int logical_width = std::clamp(shown.width(), 1, std::max(1, request.width));
  const int device_width =
      std::min(shown.width(), static_cast<int>(std::lround(logical_width * request.density)));
  if (device_width < shown.width()) {
    const int device_height = std::max(
        1, static_cast<int>(std::lround(qreal(shown.height()) * device_width / shown.width())));
    const QSize scaled(device_width, device_height);
    reader.setScaledSize(turned(reader) ? scaled.transposed() : scaled);
  }
  QImage image = reader.read();
  if (image.isNull()) return problem(picture_problem::unreadable);
  image.setDevicePixelRatio(qreal(image.width()) / logical_width);
  return {image, picture_problem::none};
}

picture_cache::picture_cache(QObject* parent) : QObject(parent) {
  // One picture at a time: the other core stays with the window.
  pool_.setMaxThreadCount(1);
  start_later_.setSingleShot(true);
  start_later_.setInterval(unpainted_start_ms);
  connect(&start_later_, &QTimer::timeout, this, &picture_cache::start_next);
}

picture_cache::~picture_cache() { pool_.clear(); }

std::optional<decoded_picture> picture_cache::find(const picture_request& request) {
  const auto at = std::find_if(kept_.begin(), kept_.end(),
                               [&](const auto& kept) { return kept.first == request; });
  if (at != kept_.end()) {
    auto found = *at;
    kept_.erase(at);
    kept_.push_front(found);
    return found.second;
  }
  queue(request);
  return std::nullopt;
}

// A newer width for a file replaces one that waits: resizing the window
// reads each picture once, at the width it ends with.
void picture_cache::queue(const picture_request& request) {
  if (running_ == request) return;
  std::erase_if(waiting_, [&](const picture_request& w) { return w.file == request.file; });
  waiting_.push_back(request);
  if (!running_ && !start_later_.isActive()) start_later_.start();
}

void picture_cache::start_reading() {
  start_later_.stop();
  start_next();
}

void picture_cache::start_next() {
  if (running_ || waiting_.empty()) return;
  running_ = waiting_.front();
  waiting_.pop_front();
  pool_.start([this, request = *running_] {
    decoded_picture picture = decode_picture(request);
    QMetaObject::invokeMethod(
        this, [this, request, picture] { keep(request, picture); }, Qt::QueuedConnection);
  });
}

void picture_cache::keep(const picture_request& request, const decoded_picture& picture) {
  running_.reset();
  kept_.emplace_front(request, picture);
  if (kept_.size() > kept_pictures) kept_.pop_back();
  start_next();
  emit decoded(request.file);
}

}  // namespace mnemara
