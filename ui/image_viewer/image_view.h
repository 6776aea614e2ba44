// mnemara-image's window: one image scaled to fit, keeping its aspect
// ratio, drawn at the screen's pixel density.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include "platform/bilingual_text.h"

namespace mnemara {

class image_view : public QWidget {
 public:
  // Reads the file now; the window says so in one line, in the language
  // given, when it cannot.
  explicit image_view(const QString& file, text_language language = system_text_language(),
                      QWidget* parent = nullptr);

  bool has_image() const { return !image_.isNull(); }
  const QString& message() const { return message_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QImage image_;
  QImage scaled_;  // image_ at the size last drawn, in device pixels
  QString message_;
};

}  // namespace mnemara
