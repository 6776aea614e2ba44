// Answers what the code under test opens modally: the modal loop owns the
// thread, so a timer looks for the widget and acts on it once it is up. It
// acts through the widget's own object, so it never depends on the window
// manager (or a busy machine) making the widget active in time.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QTest>
#include <QTimer>
#include <functional>

#include "tests/support/qt_wait.h"

namespace mnemara::testing {

// The popup, modal widget or window of type Widget that is showing, if any.
template <typename Widget>
Widget* shown_widget() {
  for (QWidget* top : {QApplication::activePopupWidget(), QApplication::activeModalWidget()}) {
    if (auto* widget = dynamic_cast<Widget*>(top); widget && widget->isVisible()) return widget;
  }
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (auto* widget = dynamic_cast<Widget*>(top); widget && widget->isVisible()) return widget;
  }
  return nullptr;
}

// Owns the answers of a test that gave no owner of its own; the test
// binary's environment drops them when the test ends, so an answer that
// was never needed cannot act on the next test's boxes.
inline QObject& waiting_answers() {
  static auto* owner = new QObject;
  return *owner;
}

// Calls act with the next shown popup, modal widget or window of type
// Widget; gives up at the wait ceiling, or when owner goes.
template <typename Widget>
void when_shown(QObject* owner, std::function<void(Widget*)> act) {
  auto* poll = new QTimer(owner ? owner : &waiting_answers());
  const QDeadlineTimer deadline(wait_ceiling_ms);
  QObject::connect(poll, &QTimer::timeout, [poll, act, deadline] {
    Widget* widget = shown_widget<Widget>();
    if (!widget && !deadline.hasExpired()) return;
    poll->stop();
    poll->deleteLater();
    if (widget)
      act(widget);
    else
      ADD_FAILURE() << "what the test waited for was never shown";
  });
  poll->start(10);
}

// The same for a dialog that takes the keyboard: it is made active first
// (keys go to the focus widget), and closed afterwards when act left it
// open, so no test hangs on it.
template <typename Dialog>
void when_dialog_shown(std::function<void(Dialog&)> act) {
  when_shown<Dialog>(nullptr, [act](Dialog* dialog) {
    dialog->activateWindow();
    if (!QTest::qWaitForWindowActive(dialog, wait_ceiling_ms))
      ADD_FAILURE() << "dialog never active";
    act(*dialog);
    if (dialog->isVisible()) dialog->reject();
  });
}

}  // namespace mnemara::testing
