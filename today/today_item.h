// The item window on the home screen: an icon and one line saying how many
// reviews are due today. Every paint reads the files afresh. While the
// database is locked, the running learning program is asked for the count
// instead (outside paint, since the question waits for its answer).
#pragma once

#include <QBasicTimer>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <optional>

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
  void ask_running_program();

  QWidget* home_screen_;
  QPixmap icon_;
  QBasicTimer recheck_;
  QString last_line_;
  // Whether the running learning program was asked since the database was
  // found locked, and the count it answered.
  bool asked_ = false;
  bool ask_posted_ = false;
  std::optional<int> running_due_;
};

}  // namespace mnemara::today
