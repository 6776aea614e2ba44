#include "ui/review_button.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <vector>

#include "tests/support/qt_wait.h"

namespace mnemara {
namespace {

void send_enter(review_button& button, QEvent::Type type, bool auto_repeat) {
  QKeyEvent event(type, Qt::Key_Return, Qt::NoModifier, QString(), auto_repeat);
  QCoreApplication::sendEvent(&button, &event);
}

// A held Enter on a mode button is one long press, also where the desktop
// marks an auto-repeated release as a real one; a tap is a short press.
TEST(review_button, EnterHeldIsOneLongPressWhateverTheAutoRepeat) {
  review_button button("mode");
  button.set_enter_hold_is_long_press(true);
  std::vector<bool> clicks;
  QObject::connect(&button, &QPushButton::clicked,
                   [&] { clicks.push_back(button.take_long_press()); });
  button.show();

  send_enter(button, QEvent::KeyPress, false);
  send_enter(button, QEvent::KeyRelease, false);
  ASSERT_TRUE(testing::wait_until([&] { return clicks.size() == 1; }));
  EXPECT_FALSE(clicks[0]) << "a tap";

  send_enter(button, QEvent::KeyPress, false);
  QTest::qWait(review_button::enter_hold_min_ms + 50);
  for (const bool marked : {true, false, true}) {
    send_enter(button, QEvent::KeyRelease, marked);
    send_enter(button, QEvent::KeyPress, true);
  }
  QTest::qWait(review_button::repeat_gap_ms * 2);
  EXPECT_EQ(clicks.size(), 1u) << "still held";
  send_enter(button, QEvent::KeyRelease, false);
  ASSERT_TRUE(testing::wait_until([&] { return clicks.size() == 2; }));
  EXPECT_TRUE(clicks[1]) << "held";
  QTest::qWait(review_button::repeat_gap_ms * 2);
  EXPECT_EQ(clicks.size(), 2u);
}

}  // namespace
}  // namespace mnemara
