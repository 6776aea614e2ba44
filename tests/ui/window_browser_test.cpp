// Edit > Browse items in the real window: Ctrl+B opens one browser, which
// ends the review running in the main window, and a change made in it
// reaches the main window's counts.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <filesystem>
#include <string>

#include "dialogs/item_browser_window.h"
#include "tests/support/bin_builder.h"
#include "tests/support/modal_answer.h"
#include "tests/ui/window_fixture.h"
#include "ui/review_button.h"

namespace mnemara {
namespace {

using testing::bin_builder;
using testing::wait_until;

// Seeds a data directory with two items under one root category, plus settings that point at it,
// so each test starts the real window on a two-row collection.
class window_browser_test : public testing::window_fixture {
 protected:
  window_browser_test() {
    std::filesystem::create_directories(data_dir);
    // The start time is 100 days (100 × 86400 seconds) before the fixture clock's now.
    const auto start = static_cast<std::uint32_t>(clock.now() - 100 * 86400);
    dir.write("data/elements.bin",
              bin_builder()
                  .header(start, 1)
                  .category(0, "root")
                  .element({.tm_t_rpt = 95, .q = "żółw", .a = "turtle", .ivl = 10, .rp = 3})
                  .element({.tm_t_rpt = 98, .q = "kot", .a = "cat", .ivl = 8, .rp = 3})
                  .bytes());
    settings s;
    s.pathtodatadir = data_dir;
    s.blockbuttons = 0;
    save_settings(s, settings_file());
  }

  // The trailing slash is kept; this path is both created on disk and stored as the settings' data
  // path.
  const std::string data_dir = dir.file("data/");
};

TEST_F(window_browser_test, CtrlBOpensOneBrowserThatEndsTheReview) {
  main_window& w = start();
  EXPECT_EQ(w.action(window_command::browse_items)->text().toStdString(), "Browse items...");
  QTest::mouseClick(w.button(screen_control::scheduled_button), Qt::LeftButton);
  ASSERT_TRUE(w.action(window_command::stop)->isEnabled()) << "a review runs";

  // The browser appears asynchronously after Ctrl+B, so it is polled for rather than read at once.
  press(Qt::Key_B, Qt::ControlModifier);
  item_browser_window* browser = nullptr;
  ASSERT_TRUE(wait_until([&] {
    browser = testing::shown_widget<item_browser_window>();
    return browser != nullptr;
  }));
  EXPECT_FALSE(w.action(window_command::stop)->isEnabled()) << "the review ended";
  // One row for each element written by the constructor.
  EXPECT_EQ(browser->table()->model()->rowCount(), 2);
  // Triggering the action again must bring back the same window, not open a second one.
  w.action(window_command::browse_items)->trigger();
  EXPECT_EQ(testing::shown_widget<item_browser_window>(), browser) << "one browser";

  browser->table()->selectRow(0);
  std::string said;
  // The answer is armed before the click, since the confirmation box opens during it.
  answer_next_box("&Yes", &said);
  browser->action_button(item_action::remove)->click();
  EXPECT_TRUE(wait_until([&] { return !said.empty(); }));
  // Removing one of two elements leaves one, and the main window's question pane then reports it.
  EXPECT_EQ(app->session().counts().elements, 1u);
  EXPECT_TRUE(wait_until([&] { return question_text().find("Items: 1") != std::string::npos; }))
      << question_text();

  // A grade in the main window reaches the open browser at once.
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w, testing::wait_ceiling_ms));
  QTest::mouseClick(w.button(screen_control::scheduled_button), Qt::LeftButton);
  press(Qt::Key_Space);
  press(Qt::Key_4);
  const auto repetitions = [&] {
    return browser->table()
        ->model()
        ->index(0, static_cast<int>(browser_column::repetitions))
        .data()
        .toString();
  };
  // Both elements start with rp 3, so "4" shows the grade was recorded and pushed into the
  // browser's model.
  EXPECT_TRUE(wait_until([&] { return repetitions() == "4"; })) << repetitions().toStdString();
  // Grading updates the browser without raising it over the main window.
  EXPECT_FALSE(browser->isActiveWindow());

  // Quitting with an edit typed in the browser saves it first.
  browser->table()->selectRow(0);
  browser->question_edit()->setPlainText("żółw błotny");
  // close_window destroys the shell; the file is then polled for the edit.
  close_window();
  EXPECT_TRUE(wait_until(
      [&] { return dir.read("data/elements.bin").find("żółw błotny") != std::string::npos; }));

  // A fresh shell over the same settings file checks the menu text in Polish.
  main_window& polish = start(text_language::polish);
  EXPECT_EQ(polish.action(window_command::browse_items)->text().toStdString(),
            "Przeglądaj elementy...");
}

}  // namespace
}  // namespace mnemara
