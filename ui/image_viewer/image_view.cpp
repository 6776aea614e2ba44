#include "ui/image_viewer/image_view.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <algorithm>

namespace mnemara {
namespace {

constexpr QSize largest_start_size{1024, 768};
constexpr QSize message_size{480, 120};

}  // namespace

image_view::image_view(const QString& file, QWidget* parent) : QWidget(parent) {
  setWindowTitle(QFileInfo(file).fileName());
  QImageReader reader(file);
  // Photos from phones are stored turned; show them upright.
  reader.setAutoTransform(true);
  image_ = reader.read();
  if (image_.isNull()) {
    message_ = tr("Cannot show %1: %2").arg(file, reader.errorString());
    resize(message_size);
    return;
  }
  // Starts at the image's own size in device-independent pixels, within the
  // screen.
  QSize size = image_.size() / std::max(1.0, devicePixelRatioF());
  QSize limit = largest_start_size;
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    limit = limit.boundedTo(screen->availableSize() * 9 / 10);
  }
  if (size.width() > limit.width() || size.height() > limit.height()) {
    size = size.scaled(limit, Qt::KeepAspectRatio);
  }
  resize(size.expandedTo(QSize(64, 64)));
}

void image_view::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Window));
  if (image_.isNull()) {
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect().adjusted(8, 0, -8, 0), Qt::AlignCenter | Qt::TextSingleLine, message_);
    return;
  }
  // Scaled in device pixels, so that it stays sharp at 200 %.
  const qreal ratio = devicePixelRatioF();
  const QSize target = image_.size().scaled(size() * ratio, Qt::KeepAspectRatio);
  if (scaled_.size() != target || scaled_.devicePixelRatio() != ratio) {
    scaled_ = image_.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    scaled_.setDevicePixelRatio(ratio);
  }
  const QSizeF shown = QSizeF(scaled_.size()) / ratio;
  const QPointF corner((width() - shown.width()) / 2, (height() - shown.height()) / 2);
  painter.drawImage(corner, scaled_);
}

void image_view::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace mnemara
