// The one application object of a Qt test binary (offscreen).
#include <gtest/gtest.h>

#include <QApplication>

#include "tests/support/modal_answer.h"
#include "tests/support/qt_environment.h"

// fontconfig keeps its caches for the life of the process, and Qt never
// asks it to free them; LeakSanitizer builds are told so.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

class drop_waiting_answers : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override {
    const QObjectList answers = mnemara::testing::waiting_answers().children();
    qDeleteAll(answers);
  }
};

const auto* const environment =
    ::testing::AddGlobalTestEnvironment(new mnemara::testing::qt_environment<QApplication>);
const bool listening = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new drop_waiting_answers);
  return true;
}();

}  // namespace
