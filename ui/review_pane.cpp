#include "ui/review_pane.h"

#include <QKeyEvent>
#include <QPainter>

namespace mnemara {

review_pane::review_pane(QWidget* parent) : QPlainTextEdit(parent) {}

void review_pane::keyPressEvent(QKeyEvent* event) {
  if (isReadOnly()) {
    const int key = event->key();
    const bool review_key = key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter ||
                            key == Qt::Key_Escape || key == Qt::Key_Delete ||
                            key == Qt::Key_Insert || (key >= Qt::Key_0 && key <= Qt::Key_5);
    if (review_key) {
      event->ignore();
      return;
    }
  }
  QPlainTextEdit::keyPressEvent(event);
}

void review_pane::paintEvent(QPaintEvent* event) {
  QPlainTextEdit::paintEvent(event);
  if (!hasFocus()) return;
  QPainter painter(viewport());
  QPen pen(palette().color(QPalette::Highlight));
  pen.setWidth(2);
  pen.setJoinStyle(Qt::MiterJoin);
  painter.setPen(pen);
  painter.drawRect(viewport()->rect().adjusted(1, 1, -1, -1));
}

void review_pane::focusInEvent(QFocusEvent* event) {
  QPlainTextEdit::focusInEvent(event);
  viewport()->update();
}

void review_pane::focusOutEvent(QFocusEvent* event) {
  QPlainTextEdit::focusOutEvent(event);
  viewport()->update();
}

}  // namespace mnemara
