/*
 * Sizes a window to its layout's wish within the free area of a screen, and gives a plain-text
 * view a size hint that fits its whole text. fit_natural_size uses the parent's screen, or the
 * primary one without a parent, and keeps the size between the minimum hint and that area less the
 * frame.
 */
#include "dialogs/natural_size.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>

namespace mnemara {
namespace {

// What a window manager's title bar and borders take, at most.
constexpr int frame_width = 16;
constexpr int frame_height = 48;

}  // namespace

void fit_natural_size(QWidget& window, QWidget* parent, QSize at_least) {
  const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QSize room = screen->availableGeometry().size() - QSize(frame_width, frame_height);
  const QSize natural = window.sizeHint().expandedTo(at_least);
  // For example, room 1904×1032 (a 1920×1080 screen) with hint 800×1200 and minimum 300×400 gives
  // 800×1032. The minimum is capped by the room too, so it can never push the window off the
  // screen.
  window.resize(natural.boundedTo(room).expandedTo(window.minimumSizeHint().boundedTo(room)));
}

QSize sized_text_view::sizeHint() const {
  const QFontMetrics metrics(font());
  const QStringList lines = toPlainText().split(QLatin1Char('\n'));
  int widest = 0;
  for (const QString& line : lines) widest = std::max(widest, metrics.horizontalAdvance(line));
  const int margins = 2 * (frameWidth() + static_cast<int>(document()->documentMargin()));
  const int scroll_bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  // The width adds one average character beyond the widest line and the scroll bar. The height
  // adds half a line below the last line.
  return {widest + margins + scroll_bar + metrics.averageCharWidth(),
          static_cast<int>(lines.size()) * metrics.lineSpacing() + margins + metrics.height() / 2};
}

}  // namespace mnemara
