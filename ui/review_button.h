// The buttons of the review screen: Enter works as Space does (down on the
// press, click on the release), a long press or a right click marks the
// click as a long press, and the focus is drawn as a bold frame whatever the
// style, since the whole screen is driven from the keyboard.
#pragma once

#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>

namespace mnemara {

class review_button : public QPushButton {
  Q_OBJECT

 public:
  // A mouse held this long is a long press.
  static constexpr int long_press_ms = 600;
  // Enter held within this window on a mode button is a long press too.
  static constexpr int enter_hold_min_ms = 270;
  static constexpr int enter_hold_max_ms = 1200;
  // How long a release of a held Enter waits for the next auto-repeated press.
  static constexpr int repeat_gap_ms = 60;

  explicit review_button(const QString& text, QWidget* parent = nullptr);

  // Mode buttons only: Enter held for a moment is a long press.
  void set_enter_hold_is_long_press(bool on) { enter_hold_counts_ = on; }
  // Whether the click being handled came from a long press; clears it.
  bool take_long_press();
  // Whether the mouse held down now has been held long enough.
  bool held_long() const { return long_press_; }
  // A second, smaller line under the text (empty: none).
  void set_detail(const QString& detail);
  const QString& detail() const { return detail_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void paint_two_lines();

 private:
  QTimer hold_;
  QElapsedTimer enter_down_;
  // A mode button's Enter release clicks once no press follows it: the
  // desktop does not always mark an auto-repeated release as one.
  QTimer enter_release_;
  bool long_press_ = false;
  bool enter_hold_counts_ = false;
  QString detail_;
};

}  // namespace mnemara
