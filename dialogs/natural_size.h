// Dialogs that open at their own size, centred on the window (Qt places a
// dialog over its parent when it is shown), never larger than the screen.
#pragma once

#include <QPlainTextEdit>
#include <QSize>

class QWidget;

namespace mnemara {

// Sizes a dialog or window to its natural size (its layout's size hint, at
// least `at_least`), shrunk to the free area of the screen its parent is
// on, less room for the frame.
void fit_natural_size(QWidget& window, QWidget* parent, QSize at_least = {});

// A read-only text whose natural size is its text's: every line without
// wrapping or scrolling, so a short page opens small.
class sized_text_view : public QPlainTextEdit {
 public:
  explicit sized_text_view(QWidget* parent) : QPlainTextEdit(parent) {}
  QSize sizeHint() const override;
};

}  // namespace mnemara
