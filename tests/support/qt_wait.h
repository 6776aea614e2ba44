// Waiting in Qt tests: the event loop runs until a condition holds. The
// ceiling is only reached when something is really broken, so a busy
// machine that is slow to build a window never fails a test.
#pragma once

#include <QDeadlineTimer>
#include <QTest>
#include <functional>

namespace mnemara::testing {

inline constexpr int wait_ceiling_ms = 60000;

inline bool wait_until(const std::function<bool()>& condition,
                       int ceiling_ms = wait_ceiling_ms) {
  const QDeadlineTimer deadline(ceiling_ms);
  while (!condition()) {
    if (deadline.hasExpired()) return false;
    QTest::qWait(10);
  }
  return true;
}

}  // namespace mnemara::testing
