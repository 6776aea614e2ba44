/*
 * Drives the today_item widget inside a fake home screen. The settings point at a db folder filled
 * by bin_builder; each test paints the item with grab and reads the painted line back through
 * last_line. The tests cover the lockfile re-check timer, asking a fake running program for the
 * count, the height answered to a refresh query, starting mnemarapad on a click, and the options
 * dialog procedure. The channel folder scope keeps the item's asks inside the test's folder.
 */
#include "today/today_item.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/bin_builder.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/qt_environment.h"
#include "tests/support/settings_fixture.h"
#include "tests/today/fake_running_program.h"
#include "today/home_screen_protocol.h"
#include "today/options_dialog.h"

namespace mnemara::today {
namespace {

// The environment is registered during static initialisation, so its SetUp creates the
// QApplication before any test builds a widget.
const auto* const qt =
    ::testing::AddGlobalTestEnvironment(new testing::qt_environment<QApplication>);

using testing::bin_builder;

// Answers the item's requests as the home screen does.
class fake_home_screen : public QWidget {
 public:
  // Counted so the tests can see that painting the item asked the home screen for a colour and a
  // watermark.
  int colour_requests = 0;
  int watermark_requests = 0;

 protected:
  bool event(QEvent* event) override {
    if (event->type() == event_type(TODAYM_GETCOLOR)) {
      ++colour_requests;
      // The reply is written into the request event itself, and returning true marks the event as
      // handled.
      static_cast<color_request&>(*event).answer = Qt::darkBlue;
      return true;
    }
    if (event->type() == event_type(TODAYM_DRAWWATERMARK)) {
      ++watermark_requests;
      return true;
    }
    return QWidget::event(event);
  }
};

// Members are built in declaration order, so the channel folder is set before the item exists. The
// item, declared after home, is destroyed before it.
class today_item_test : public testing::settings_fixture {
 protected:
  today_item_test() {
    std::filesystem::create_directories(dir.file("db"));
    write_config("[General]\npathtodatadir=" + dir.file("db/") + "\n");
  }

  // Started long ago: days 0 to 11 are all due, day 60000 is not.
  void write_database(int due) {
    bin_builder file;
    file.header(1000000000, 1).category(0, "root");
    for (int day = 0; day < due; ++day) file.element({.tm_t_rpt = static_cast<std::uint16_t>(day)});
    dir.write("db/elements.bin", file.element({.tm_t_rpt = 60000}).bytes());
  }

  QString painted_line() {
    // grab renders the widget, running its paint, after which last_line holds the line that was
    // painted.
    item.grab();
    return item.last_line();
  }

  testing::channel_folder_scope channel{dir.path()};
  fake_home_screen home;
  today_item item{&home, 240, 24};
};

TEST_F(today_item_test, ShowsTheCountOfTheDataDirectoryInTheSettings) {
  write_database(12);
  EXPECT_EQ(painted_line(), "Mnemara: reviews for today: 12");
  EXPECT_GT(home.colour_requests, 0);
  EXPECT_GT(home.watermark_requests, 0);
  // A database that is not locked starts no re-check.
  EXPECT_FALSE(item.rechecking());
  std::filesystem::remove(dir.file("db/elements.bin"));
  // Painting again reads the folder afresh, so the removed file is noticed.
  EXPECT_EQ(painted_line(), "Mnemara: no database.");
}

TEST_F(today_item_test, ALockedDatabaseIsCheckedAgainUntilItIsFree) {
  write_database(1);
  dir.write("db/lockfile", "");
  // The home screen is shown and exposed so that the repaints started by the item's timer really
  // paint; without that, last_line would never change.
  home.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&home, 60000));
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return item.last_line() == "Mnemara: database locked."; }, 60000));
  EXPECT_TRUE(item.rechecking());
  // Nothing but the item's own timer paints it again.
  std::filesystem::remove(dir.file("db/lockfile"));
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return item.last_line() == "Mnemara: one review for today."; }, 60000));
  EXPECT_FALSE(item.rechecking());
}

TEST_F(today_item_test, ALockedDatabaseShowsTheCountTheRunningProgramAnswers) {
  write_database(1);
  dir.write("db/lockfile", "");
  testing::fake_running_program running("7\n");
  // The program is asked after the paint, never in it, and "locked" is not
  // shown before it answered.
  EXPECT_EQ(painted_line(), "");
  QCoreApplication::processEvents();
  EXPECT_EQ(painted_line(), "Mnemara: reviews for today: 7");
  // The lockfile is still present, so the re-check timer keeps running.
  EXPECT_TRUE(item.rechecking());

  // Each re-check asks again.
  home.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&home, 60000));
  // Each answer set here is given at the next re-check. An empty answer sends nothing, so the ask
  // times out and the item falls back to the locked line.
  running.set_answer("1\n");
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return item.last_line() == "Mnemara: one review for today."; }, 60000));
  running.set_answer("");
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return item.last_line() == "Mnemara: database locked."; }, 60000));
  running.set_answer("0\n");
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return item.last_line() == "Mnemara: no reviews for today."; }, 60000));
  // Free again: the file's own count.
  std::filesystem::remove(dir.file("db/lockfile"));
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return item.last_line() == "Mnemara: one review for today."; }, 60000));
  EXPECT_FALSE(item.rechecking());
}

TEST_F(today_item_test, ALockedDatabaseIsShownLockedWhenNoCountComes) {
  write_database(1);
  dir.write("db/lockfile", "");
  {
    SCOPED_TRACE("nothing listens");
    // A fresh item for each case carries no answer over from an earlier one.
    today_item fresh(&home, 240, 24);
    fresh.grab();
    QCoreApplication::processEvents();
    fresh.grab();
    EXPECT_EQ(fresh.last_line(), "Mnemara: database locked.");
  }
  // Silence is cut off by the ask's timeout.
  for (const char* answer : {"", "seven\n", "-3\n", "12345678901\n", "7"}) {
    SCOPED_TRACE(answer);
    testing::fake_running_program running(answer);
    today_item fresh(&home, 240, 24);
    fresh.grab();
    QCoreApplication::processEvents();
    fresh.grab();
    EXPECT_EQ(fresh.last_line(), "Mnemara: database locked.");
  }
}

TEST_F(today_item_test, TheRefreshQueryAnswersTheHeightForCurFont) {
  write_config("[General]\npathtodatadir=" + dir.file("db/") + "\n[mnemara-today]\nCurFont=2400\n");
  today_list_item record;
  refresh_query first(&record);
  // The first query finds CurFont 2400, so it sets cyp to 24 and asks for a refresh. The second
  // finds nothing changed and asks for none.
  QCoreApplication::sendEvent(&item, &first);
  EXPECT_TRUE(first.refresh);
  EXPECT_EQ(record.cyp, 24);
  refresh_query second(&record);
  QCoreApplication::sendEvent(&item, &second);
  EXPECT_FALSE(second.refresh);

  // The rewritten file drops [General]; only the height matters here, and 1000 gives 20.
  write_config("[mnemara-today]\nCurFont=1000\n");
  refresh_query third(&record);
  QCoreApplication::sendEvent(&item, &third);
  EXPECT_TRUE(third.refresh);
  EXPECT_EQ(record.cyp, 20);
}

TEST_F(today_item_test, AClickStartsMnemarapadFromThePath) {
  const char* old_path = std::getenv("PATH");
  const std::string saved_path = old_path ? old_path : "";
  std::filesystem::create_directories(dir.file("bin"));
  // The script only creates the started file, which proves it ran.
  dir.write("bin/mnemarapad", "#!/bin/sh\n: > '" + dir.file("started") + "'\n");
  chmod(dir.file("bin/mnemarapad").c_str(), 0755);

  setenv("PATH", dir.file("empty").c_str(), 1);
  // dir.file("empty") is never created, so this PATH holds no mnemarapad.
  QTest::mouseClick(&item, Qt::LeftButton);  // nothing to start: nothing happens
  setenv("PATH", (dir.file("bin") + ":" + saved_path).c_str(), 1);
  QTest::mouseClick(&item, Qt::LeftButton);
  // PATH is restored right after the second click, so only a lookup made during the click can find
  // the script.
  setenv("PATH", saved_path.c_str(), 1);
  EXPECT_TRUE(QTest::qWaitFor([&] { return dir.exists("started"); }, 60000));
}

TEST(OptionsDialog, SaysThereAreNoOptionsAndEndsOnOk) {
  QWidget parent;
  parent.resize(300, 400);
  QDialog dialog(&parent);
  // WM_INITDIALOG returns 1 and builds the label, with the dialog sized to its parent.
  EXPECT_EQ(options_dialog_proc(&dialog, WM_INITDIALOG, 0, 0), 1);
  const QLabel* label = dialog.findChild<QLabel*>();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), "No options at this time...");
  EXPECT_EQ(label->font().pointSize(), 8);
  EXPECT_EQ(dialog.size(), parent.size());

  // Any other message is left unhandled and returns 0.
  EXPECT_EQ(options_dialog_proc(&dialog, 0x0200, 0, 0), 0);
  // A command id of 2 ends the dialog with result 0, and IDOK ends it with result 1.
  EXPECT_EQ(options_dialog_proc(&dialog, WM_COMMAND, 2, 0), 1);
  EXPECT_EQ(dialog.result(), 0);
  EXPECT_EQ(options_dialog_proc(&dialog, WM_COMMAND, IDOK, 0), 1);
  EXPECT_EQ(dialog.result(), 1);
}

}  // namespace
}  // namespace mnemara::today
