// A question or answer pane: plain text, with its focus drawn as a frame
// inside the text area, since the pane's own border reaches past the
// window's edges and the keyboard user must still see where the keys go.
// While read-only it leaves the review keys to the window.
#pragma once

#include <QPlainTextEdit>

namespace mnemara {

class review_pane : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit review_pane(QWidget* parent = nullptr);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
};

}  // namespace mnemara
