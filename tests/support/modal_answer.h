// Answers what the code under test opens modally: the modal loop owns the
// thread, so a timer looks for the widget and acts on it once it is up.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

namespace mnemara::testing {

// Calls act with the next active popup or modal widget of type Widget once
// it is visible; gives up after about five seconds, or when owner goes.
template <typename Widget>
void when_shown(QObject* owner, std::function<void(Widget*)> act) {
  auto* poll = new QTimer(owner);
  auto tries = std::make_shared<int>(500);
  QObject::connect(poll, &QTimer::timeout, [poll, act, tries] {
    QWidget* top = QApplication::activePopupWidget();
    if (!top) top = QApplication::activeModalWidget();
    if (auto* widget = dynamic_cast<Widget*>(top); widget && widget->isVisible()) {
      poll->stop();
      poll->deleteLater();
      act(widget);
    } else if (--*tries == 0) {
      poll->stop();
      poll->deleteLater();
    }
  });
  poll->start(10);
}

// The same for a dialog that takes the keyboard: it is made active first,
// and closed afterwards when act left it open, so no test hangs on it.
template <typename Dialog>
void when_dialog_shown(std::function<void(Dialog&)> act) {
  when_shown<Dialog>(nullptr, [act](Dialog* dialog) {
    dialog->activateWindow();
    if (!QTest::qWaitForWindowActive(dialog)) ADD_FAILURE() << "dialog never active";
    act(*dialog);
    if (dialog->isVisible()) dialog->reject();
  });
}

}  // namespace mnemara::testing
