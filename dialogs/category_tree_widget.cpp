/*
 * Turns right clicks, the Menu key, Shift+F10 and a long left press into one menu_requested
 * signal. A left press records its position and starts the single-shot hold_ timer; release, a
 * context-menu event or moving the drag distance stops it, and its timeout asks for the menu at
 * the press position.
 */
#include "dialogs/category_tree_widget.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>

namespace mnemara {

category_tree_widget::category_tree_widget(QWidget* parent) : QTreeWidget(parent) {
  hold_.setSingleShot(true);
  hold_.setInterval(long_press_ms);
  connect(&hold_, &QTimer::timeout, this, [this] { request_at(press_pos_); });
}

// A mouse's event comes in viewport coordinates; the keyboard's names no
// point, so the menu goes to the current item.
void category_tree_widget::contextMenuEvent(QContextMenuEvent* event) {
  hold_.stop();
  if (event->reason() == QContextMenuEvent::Keyboard) {
    request_for_current();
  } else {
    request_at(event->pos());
  }
  event->accept();
}

void category_tree_widget::keyPressEvent(QKeyEvent* event) {
  // Only Shift alone: Ctrl+Shift+F10 goes on to the base class.
  if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
    request_for_current();
    event->accept();
    return;
  }
  QTreeWidget::keyPressEvent(event);
}

void category_tree_widget::mousePressEvent(QMouseEvent* event) {
  // The base class runs first, so a press updates the current item before the timer starts.
  QTreeWidget::mousePressEvent(event);
  if (event->button() != Qt::LeftButton) return;
  press_pos_ = event->position().toPoint();
  hold_.start();
}

void category_tree_widget::mouseMoveEvent(QMouseEvent* event) {
  const QPoint moved = event->position().toPoint() - press_pos_;
  // Manhattan length: a move of (3, 4) counts as 7.
  if (moved.manhattanLength() >= QApplication::startDragDistance()) hold_.stop();
  QTreeWidget::mouseMoveEvent(event);
}

void category_tree_widget::mouseReleaseEvent(QMouseEvent* event) {
  hold_.stop();
  QTreeWidget::mouseReleaseEvent(event);
}

void category_tree_widget::request_at(const QPoint& viewport_pos) {
  emit menu_requested(itemAt(viewport_pos), viewport()->mapToGlobal(viewport_pos));
}

void category_tree_widget::request_for_current() {
  QTreeWidgetItem* item = currentItem();
  // With no current item the point stays (0, 0), the viewport's top-left corner.
  QPoint pos;
  if (item) {
    scrollToItem(item);
    pos = visualItemRect(item).bottomLeft();
  }
  emit menu_requested(item, viewport()->mapToGlobal(pos));
}

}  // namespace mnemara
