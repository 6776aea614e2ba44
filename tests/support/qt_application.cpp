// The one application object of a Qt test binary (offscreen).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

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

// MNEMARA_TEST_SCREEN ("1024x600") gives the offscreen platform one screen
// of that size in device pixels; QT_SCALE_FACTOR scales it as on a desktop.
const char* offscreen_platform() {
  static std::string platform = "offscreen";
  static std::unique_ptr<QTemporaryDir> folder;
  const char* screen = std::getenv("MNEMARA_TEST_SCREEN");
  int width = 0;
  int height = 0;
  if (!screen || std::sscanf(screen, "%dx%d", &width, &height) != 2) return platform.c_str();
  folder = std::make_unique<QTemporaryDir>();
  const QString path = QDir(folder->path()).filePath("screen.json");
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return platform.c_str();
  file.write(QStringLiteral(R"({"screens": [{"name": "test", "x": 0, "y": 0, "width": %1, )"
                            R"("height": %2, "logicalDpi": 96, "logicalBaseDpi": 96}]})")
                 .arg(width)
                 .arg(height)
                 .toUtf8());
  platform = "offscreen:configfile=" + path.toStdString();
  return platform.c_str();
}

const auto* const environment =
    ::testing::AddGlobalTestEnvironment(new mnemara::testing::qt_environment<QApplication>(
        {{"QT_QPA_PLATFORM", offscreen_platform()}}));
const bool listening = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new drop_waiting_answers);
  return true;
}();

}  // namespace
