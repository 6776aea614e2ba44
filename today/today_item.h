// The item window on the home screen: an icon and one line saying how many
// reviews are due today. Every paint reads the files afresh.
#pragma once

#include <QBasicTimer>
#include <QPixmap>
#include <QString>
#include <QWidget>

namespace mnemara::today {

struct refresh_query;

class today_item : public QWidget {
 public:
  // A child of home_screen at (0, 0), width x height pixels.
  today_item(QWidget* home_screen, int width, int height);

  // The line the last paint showed.
  const QString& last_line() const { return last_line_; }
  // True while a locked database is being checked again every 1,200 ms.
  bool rechecking() const { return recheck_.isActive(); }

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void draw_background(QPainter& painter);
  QColor text_colour();
  QFont item_font() const;
  void answer(refresh_query& query);

  QWidget* home_screen_;
  QPixmap icon_;
  QBasicTimer recheck_;
  QString last_line_;
};

}  // namespace mnemara::today
