// What a review pane shows below its text: a play mark when the item's text
// has sounds, then its pictures, each at its own size or as wide as the
// pane, all shrunk alike when the pane is given less height.
#pragma once

#include <QImage>
#include <QWidget>
#include <vector>

#include "platform/bilingual_text.h"

class QToolButton;

namespace mnemara {

class media_strip : public QWidget {
  Q_OBJECT

 public:
  explicit media_strip(text_language language, QWidget* parent = nullptr);

  void set_content(bool sound_mark, std::vector<QImage> pictures);
  // Room left and right, as the text has.
  void set_side_margin(int margin);
  bool empty() const;
  // The height everything takes at its own size in a strip this wide.
  int natural_height(int strip_width) const;
  QToolButton* sound_mark() const { return mark_; }

 signals:
  void replay_clicked();
  void double_clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  std::vector<QSizeF> picture_sizes(int strip_width) const;
  int mark_height() const;

  QToolButton* mark_;
  std::vector<QImage> pictures_;
  int side_margin_ = 0;
};

}  // namespace mnemara
