/*
 * Reads one image when the window is made and shows it centred and scaled to fit; a failed read
 * leaves a one-line message in the given language instead. The constructor picks a start size from
 * the image, bounded by 1024 x 768 and nine tenths of the screen. paintEvent keeps a scaled copy
 * in scaled_ that is remade only when the window size or pixel ratio changes, and Escape closes
 * the window.
 */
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

// %1: the file, %2: why, in place of the image reader's English message.
constexpr bilingual_text cannot_show{"Cannot show %1: %2", "Nie można pokazać %1: %2"};

// Each known reader error has its own reason; any other error gets a general one.
bilingual_text reason_of(QImageReader::ImageReaderError error) {
  switch (error) {
    case QImageReader::FileNotFoundError:
      return {"the file does not exist", "plik nie istnieje"};
    case QImageReader::DeviceError:
      return {"the file cannot be read", "nie można odczytać pliku"};
    case QImageReader::UnsupportedFormatError:
      return {"it is not a kind of picture this program reads",
              "to nie jest rodzaj obrazka, który ten program czyta"};
    case QImageReader::InvalidDataError:
      return {"the picture is damaged", "obrazek jest uszkodzony"};
    default:
      return {"the picture cannot be read", "nie można odczytać obrazka"};
  }
}

QString qt_text(bilingual_text text, text_language language) {
  return QString::fromUtf8(in_language(text, language));
}

}  // namespace

image_view::image_view(const QString& file, text_language language, QWidget* parent)
    : QWidget(parent) {
  setWindowTitle(QFileInfo(file).fileName());
  QImageReader reader(file);
  // Photos from phones are stored turned; show them upright.
  reader.setAutoTransform(true);
  // A failed read gives a null image, and error() then tells why.
  image_ = reader.read();
  if (image_.isNull()) {
    message_ =
        qt_text(cannot_show, language).arg(file, qt_text(reason_of(reader.error()), language));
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
  // Only an image past the limit shrinks, keeping its aspect: e.g. 2048 x 768 within 1024 x 768
  // becomes 1024 x 384.
  if (size.width() > limit.width() || size.height() > limit.height()) {
    size = size.scaled(limit, Qt::KeepAspectRatio);
  }
  // Tiny images still get a window at least 64 x 64.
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
  // The target fills the window in device pixels along the side that limits it.
  const QSize target = image_.size().scaled(size() * ratio, Qt::KeepAspectRatio);
  // Smooth scaling is costly, so it is redone only when the target size or the ratio changed.
  if (scaled_.size() != target || scaled_.devicePixelRatio() != ratio) {
    scaled_ = image_.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    scaled_.setDevicePixelRatio(ratio);
  }
  const QSizeF shown = QSizeF(scaled_.size()) / ratio;
  // Centred in logical pixels, leaving equal bands on the sides the image does not fill.
  const QPointF corner((width() - shown.width()) / 2, (height() - shown.height()) / 2);
  painter.drawImage(corner, scaled_);
}

void image_view::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  // Every other key gets QWidget's usual handling.
  QWidget::keyPressEvent(event);
}

}  // namespace mnemara
