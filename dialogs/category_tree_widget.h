// The tree of the categories dialog. It asks for its context menu on a right
// click, a long press (the mouse held still), the Menu key and Shift+F10,
// naming the item the menu is for.
#pragma once

#include <QPoint>
#include <QTimer>
#include <QTreeWidget>

namespace mnemara {

class category_tree_widget : public QTreeWidget {
  Q_OBJECT

 public:
  // A mouse held this long without moving is a long press.
  static constexpr int long_press_ms = 600;

  explicit category_tree_widget(QWidget* parent = nullptr);

 signals:
  // item: the one under the mouse, or the current one from the keyboard;
  // none when there is no item there.
  void menu_requested(QTreeWidgetItem* item, const QPoint& global_pos);

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void request_at(const QPoint& viewport_pos);
  void request_for_current();

  QTimer hold_;
  QPoint press_pos_;  // viewport coordinates
};

}  // namespace mnemara
