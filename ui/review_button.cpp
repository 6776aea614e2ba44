/*
 * A push button that tells a long press from a click and handles Enter itself. A mouse press
 * starts hold_, which marks long_press_ if the button is still down after long_press_ms. A right
 * click marks it and clicks at once. Enter puts the button down and its release clicks: at once on
 * ordinary buttons, and after enter_release_'s short wait on mode buttons, where a following
 * auto-repeated press cancels the click. The click's handler calls take_long_press. That call also
 * counts an Enter held between the two limits and clears the state for the next click.
 */
#include "ui/review_button.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace mnemara {
namespace {

// The detail line's font size against the button's.
constexpr double detail_scale = 0.8;

bool is_enter(const QKeyEvent* event) {
  return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

}  // namespace

review_button::review_button(const QString& text, QWidget* parent) : QPushButton(text, parent) {
  setFocusPolicy(Qt::StrongFocus);
  setAutoDefault(false);
  hold_.setSingleShot(true);
  hold_.setInterval(long_press_ms);
  connect(&hold_, &QTimer::timeout, this, [this] {
    if (isDown()) long_press_ = true;
  });
  enter_release_.setSingleShot(true);
  enter_release_.setInterval(repeat_gap_ms);
  connect(&enter_release_, &QTimer::timeout, this, [this] {
    setDown(false);
    click();
  });
}

bool review_button::take_long_press() {
  // The Enter hold is measured when the click is handled. For example, 500 ms counts as a long
  // press, while 150 ms or 1500 ms does not.
  bool held = long_press_;
  if (enter_down_.isValid() && enter_hold_counts_) {
    const qint64 ms = enter_down_.elapsed();
    held = held || (ms > enter_hold_min_ms && ms < enter_hold_max_ms);
  }
  enter_down_.invalidate();
  long_press_ = false;
  return held;
}

void review_button::mousePressEvent(QMouseEvent* event) {
  // Any new press forgets the long press of the one before.
  long_press_ = false;
  enter_down_.invalidate();
  if (event->button() == Qt::RightButton) {
    // The desktop's tap-and-hold: a right click is a long press at once.
    event->accept();
    // A disabled button still swallows the right click without clicking.
    if (!isEnabled()) return;
    long_press_ = true;
    click();
    return;
  }
  QPushButton::mousePressEvent(event);
  // The hold timer starts only if the base class actually put the button down.
  if (isDown()) hold_.start();
}

void review_button::mouseReleaseEvent(QMouseEvent* event) {
  hold_.stop();
  QPushButton::mouseReleaseEvent(event);
}

void review_button::keyPressEvent(QKeyEvent* event) {
  long_press_ = false;
  if (is_enter(event)) {
    event->accept();
    if (enter_release_.isActive()) {
      // The release was the auto-repeat's: Enter is still held.
      enter_release_.stop();
      return;
    }
    // Auto-repeated presses neither restart the timing nor put the button down again.
    if (!event->isAutoRepeat()) {
      enter_down_.start();
      setDown(true);
    }
    return;
  }
  QPushButton::keyPressEvent(event);
}

void review_button::keyReleaseEvent(QKeyEvent* event) {
  if (is_enter(event)) {
    event->accept();
    // A release with the button not down, as after losing the focus, does nothing.
    if (event->isAutoRepeat() || !isDown()) return;
    // On mode buttons the click waits repeat_gap_ms, so that an auto-repeated press arriving
    // within it can cancel it.
    if (enter_hold_counts_) return enter_release_.start();
    setDown(false);
    click();
    return;
  }
  QPushButton::keyReleaseEvent(event);
}

void review_button::focusOutEvent(QFocusEvent* event) {
  // A press that lost the focus does not click later.
  enter_release_.stop();
  // Only a press made by Enter is undone here.
  if (enter_down_.isValid()) setDown(false);
  enter_down_.invalidate();
  QPushButton::focusOutEvent(event);
}

void review_button::set_detail(const QString& detail) {
  if (detail == detail_) return;
  detail_ = detail;
  update();
}

// The text and, in a smaller font, the detail under it, the pair centred.
void review_button::paint_two_lines() {
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  option.text.clear();
  painter.drawControl(QStyle::CE_PushButton, option);
  const QRect area = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
  QFont small = font();
  // For example, a 10 point font gives an 8 point detail line.
  small.setPointSizeF(font().pointSizeF() * detail_scale);
  const int main_height = QFontMetrics(font()).height();
  const int detail_height = QFontMetrics(small).height();
  // The two lines are centred as one block, with the spare height split equally above and below.
  const int top = area.top() + (area.height() - main_height - detail_height) / 2;
  painter.setPen(
      palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
  painter.drawText(QRect(area.left(), top, area.width(), main_height), Qt::AlignCenter, text());
  painter.setFont(small);
  painter.drawText(QRect(area.left(), top + main_height, area.width(), detail_height),
                   Qt::AlignCenter, detail_);
}

void review_button::paintEvent(QPaintEvent* event) {
  if (detail_.isEmpty())
    QPushButton::paintEvent(event);
  else
    paint_two_lines();
  // The focus frame is drawn over either kind of painting.
  if (!hasFocus()) return;
  QPainter painter(this);
  QPen pen(palette().color(QPalette::Highlight));
  pen.setWidth(3);
  pen.setJoinStyle(Qt::MiterJoin);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  // Inside the one pixel the layout lets reach past the window's edges.
  painter.drawRect(rect().adjusted(3, 3, -4, -4));
}

}  // namespace mnemara
