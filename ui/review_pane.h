// A question or answer pane: plain text, with its focus drawn as a frame
// inside the text area, since the pane's own border reaches past the
// window's edges and the keyboard user must still see where the keys go.
// In edit mode a dashed frame of its own says that typing changes the item.
// While read-only it leaves the review keys to the window. Escape, Tab, a
// double click and the context menu's "Delete This Item" are the review
// screen's; a long press opens the context menu as a right click does.
#pragma once

#include <QPlainTextEdit>
#include <QPoint>
#include <QTimer>
#include <functional>

#include "platform/bilingual_text.h"

namespace mnemara {

class review_pane : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit review_pane(text_language language, QWidget* parent = nullptr);

  void set_edit_mode(bool on);
  bool edit_mode() const { return edit_mode_; }

  // Whether the context menu offers "Delete This Item" now.
  void set_delete_offered(std::function<bool()> offered) { delete_offered_ = std::move(offered); }

 signals:
  void focus_changed(bool gained);
  void escape_pressed();
  void tab_pressed();
  void double_clicked();
  void delete_item_chosen();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void show_menu(const QPoint& at);

  text_language language_;
  std::function<bool()> delete_offered_;
  QTimer hold_;
  QPoint pressed_at_;
  bool held_ = false;
  bool edit_mode_ = false;
};

}  // namespace mnemara
