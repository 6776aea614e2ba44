/*
 * Draws the home-screen item and keeps its line current. Each paint reads the review state anew;
 * when the database is locked it posts a zero-delay call to ask_running_program instead of
 * waiting, and that call stores the answer in running_due_, sets asked_ and repaints. While
 * locked, the recheck timer asks again every 1,200 ms. The home screen's refresh query rereads the
 * font settings and updates the item's height when it changed.
 */
#include "today/today_item.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QTimerEvent>
#include <algorithm>

#include "instance/channel.h"
#include "today/home_screen_protocol.h"
#include "today/item_icon.h"
#include "today/item_line.h"
#include "today/learning_program.h"
#include "today/module_state.h"
#include "today/review_state.h"

namespace mnemara::today {
namespace {

constexpr int recheck_interval_ms = 1200;
constexpr QPoint icon_position{3, 2};
constexpr int text_indent = 28;

}  // namespace

today_item::today_item(QWidget* home_screen, int width, int height)
    : QWidget(home_screen), home_screen_(home_screen), icon_(item_icon()) {
  setObjectName("MnemaraTodayItem");
  setGeometry(0, 0, width, height);
}

bool today_item::event(QEvent* event) {
  // Accepted with nothing to do: each paint reads the state anew.
  if (event->type() == event_type(WM_TODAYCUSTOM_CLEARCACHE)) return true;
  if (event->type() == event_type(WM_TODAYCUSTOM_QUERYREFRESHCACHE)) {
    answer(static_cast<refresh_query&>(*event));
    return true;
  }
  return QWidget::event(event);
}

void today_item::answer(refresh_query& query) {
  reread_font_settings();
  const int height = module_font_settings().item_height;
  // refresh is true only when the height changed: e.g. cyp 20 with item_height 24 sets cyp to 24
  // and asks for a refresh.
  query.refresh = query.item != nullptr && query.item->cyp != height;
  if (query.refresh) query.item->cyp = height;
}

void today_item::draw_background(QPainter& painter) {
  watermark_request request(&painter, rect(), this);
  // Without a home screen nothing is drawn behind the text.
  if (home_screen_) QCoreApplication::sendEvent(home_screen_, &request);
}

QColor today_item::text_colour() {
  color_request request(TODAYCOLOR_TEXT);
  if (home_screen_) QCoreApplication::sendEvent(home_screen_, &request);
  // An invalid answer means no colour came back, so the palette's text colour is used.
  return request.answer.isValid() ? request.answer : palette().color(QPalette::WindowText);
}

QFont today_item::item_font() const {
  QFont font = QApplication::font();
  font.setWeight(QFont::Normal);
  // The negated height becomes the pixel size, and a value of 0 or less is raised to 1 pixel.
  const int height = font_height_of(logicalDpiY(), module_font_settings().cur_font);
  font.setPixelSize(std::max(1, -height));
  return font;
}

void today_item::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  draw_background(painter);
  painter.setPen(text_colour());
  painter.setBackgroundMode(Qt::TransparentMode);
  painter.drawPixmap(icon_position, icon_);
  painter.setFont(item_font());

  const item_line read = current_item_line();
  const bool locked = read.state == database_locked;
  // A free database clears the last answer, so the next lock asks the running program again.
  if (!locked) {
    asked_ = false;
    running_due_.reset();
  }
  if (locked && !asked_) {
    // The running program is asked before "locked" is ever shown; until it
    // has answered the line stays as it was.
    if (!ask_posted_) {
      ask_posted_ = true;
      // Posted instead of called here, since asking waits for an answer and painting must not;
      // ask_posted_ keeps repeated paints from queueing more than one call.
      QTimer::singleShot(0, this, [this] {
        ask_posted_ = false;
        ask_running_program();
      });
    }
  } else {
    // After asking, a missing answer shows the locked message and an answer shows its count.
    last_line_ = QString::fromStdString(
        locked && running_due_ ? running_program_line(*running_due_).text : read.text);
  }
  painter.drawText(rect().adjusted(text_indent, 0, 0, 0),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip,
                   last_line_);
  // While the learning program holds the database, look again until it is
  // free; then the count is shown and the checks stop.
  if (locked) {
    // Starting an active timer restarts it, so the next check comes 1,200 ms after the latest
    // locked paint.
    recheck_.start(recheck_interval_ms, this);
  } else {
    recheck_.stop();
  }
}

void today_item::ask_running_program() {
  // asked_ is set even without an answer, so the next paint shows the locked line and the timer,
  // not paint, asks again.
  running_due_ = ask_running_due_count();
  asked_ = true;
  update();
}

void today_item::timerEvent(QTimerEvent* event) {
  if (event->timerId() == recheck_.timerId()) {
    ask_running_program();
  } else {
    QWidget::timerEvent(event);
  }
}

void today_item::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    // Only the left button starts the program, but every release is accepted and goes no further.
    start_learning_program(QCoreApplication::applicationDirPath());
  }
  event->accept();
}

}  // namespace mnemara::today
