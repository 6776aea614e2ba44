// The real window on the offscreen platform, started by the shell on a data
// directory with due items: clicks and keys go in, panes, buttons and the
// saved database come out.
#include "ui/main_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QTreeWidgetItem>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/database.h"
#include "core/element_list.h"
#include "core/queue.h"
#include "dialogs/categories_dialog.h"
#include "dialogs/category_tree_widget.h"
#include "dialogs/fonts_dialog.h"
#include "dialogs/settings_dialog.h"
#include "dialogs/sync_account_dialog.h"
#include "platform/files.h"
#include "session/learning_session.h"
#include "settings/settings.h"
#include "tests/session/recording_view.h"
#include "tests/support/bin_builder.h"
#include "tests/support/database_fixture.h"
#include "tests/support/modal_answer.h"
#include "tests/ui/window_fixture.h"
#include "ui/review_button.h"
#include "ui/review_pane.h"
#include "ui/shell.h"

namespace mnemara {
namespace {

using testing::bin_builder;
using testing::wait_until;

// Pane text as a UTF-8 std::string, the form every expectation here compares.
std::string text_of(const QPlainTextEdit* pane) { return pane->toPlainText().toStdString(); }

// Text before the first newline; with no newline, find gives npos and substr returns the whole
// text.
std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

// Fixture: each test starts the real shell on data/ holding three items, two of them due today,
// with settings that turn the button block delay off.
class main_window_test : public testing::window_fixture {
 protected:
  main_window_test() {
    std::filesystem::create_directories(data_dir);
    // Today is day 100 of the database.
    const auto start = static_cast<std::uint32_t>(clock.now() - 100 * 86400);
    // Items due on days 95 and 98 are due today and the one due on day 200 is not, which is why
    // the banner says 2 reviews for today.
    dir.write("data/elements.bin", bin_builder()
                                       .header(start, 1)
                                       .category(0, "root")
                                       .element({.tm_t_rpt = 95,
                                                 .stm_t_rpt = 85,
                                                 .id = 1,
                                                 .q = "first question",
                                                 .a = "first answer",
                                                 .l_ivl = 10,
                                                 .rl_l_ivl = 10,
                                                 .ivl = 10,
                                                 .rp = 3,
                                                 .gr = 4})
                                       .element({.tm_t_rpt = 98,
                                                 .stm_t_rpt = 90,
                                                 .id = 2,
                                                 .q = "second question",
                                                 .a = "second answer",
                                                 .l_ivl = 8,
                                                 .rl_l_ivl = 8,
                                                 .ivl = 8,
                                                 .rp = 3,
                                                 .gr = 3})
                                       .element({.tm_t_rpt = 200,
                                                 .stm_t_rpt = 90,
                                                 .id = 3,
                                                 .q = "not due",
                                                 .a = "later",
                                                 .l_ivl = 8,
                                                 .rl_l_ivl = 8,
                                                 .ivl = 110,
                                                 .rp = 4,
                                                 .gr = 5})
                                       .bytes());
    settings s;
    s.pathtodatadir = data_dir;
    // No block delay, so the first test can expect the scheduled button enabled at once; the
    // Settings test later raises it to 60000.
    s.blockbuttons = 0;
    save_settings(s, settings_file());
  }

  // The database as saved: each element's question with its review day and
  // repetitions.
  std::map<std::string, std::pair<int, int>> saved_schedule() {
    // Opens a second learning session on the data folder and walks the items it loads; every test
    // calls this only after app.reset(), with the window's session gone. Keyed by question text,
    // so two items with the same question would share one entry.
    testing::recording_view view;
    learning_session session(view, text_language::english);
    EXPECT_EQ(session.open(data_dir, prediction_engine::leave_closed), open_result::opened);
    std::map<std::string, std::pair<int, int>> out;
    // The loaded items form a linked list in db, followed through next until null.
    for (const element* e = db.element_list; e; e = e->next)
      out[std::string(e->q.view())] = {e->tm_t_rpt, e->rp};
    EXPECT_EQ(session.close(), close_result::closed);
    return out;
  }

  // With its trailing slash, as the messages print the folder.
  const std::string data_dir = dir.file("data/");
};

TEST_F(main_window_test, AScheduledReviewFromTheBannerToTheEndMessageIsSavedOnExit) {
  main_window& w = start();
  QPlainTextEdit* question = w.pane_widget(pane::question);
  QPlainTextEdit* answer = w.pane_widget(pane::answer);
  // rfind(text, 0) == 0 checks that the status begins with this text: the due count, then the item
  // and queue totals.
  EXPECT_EQ(
      text_of(question).rfind("Mnemara PPC_1.3.41\nReviews for today: 2\nItems: 3; queue: 0", 0),
      0u)
      << text_of(question);
  // In idle only the question pane shows, holding the status; the answer pane is hidden.
  EXPECT_FALSE(answer->isVisible());
  review_button* scheduled = w.button(screen_control::scheduled_button);
  // Enabled at once, with the focus, without waiting for the block delay.
  ASSERT_TRUE(scheduled->isVisible());
  EXPECT_TRUE(scheduled->isEnabled());
  EXPECT_EQ(QApplication::focusWidget(), scheduled);
  // Nothing to stop in idle.
  EXPECT_FALSE(w.action(window_command::stop)->isEnabled());

  QTest::mouseClick(scheduled, Qt::LeftButton);
  const std::map<std::string, std::string> answers{{"first question", "first answer"},
                                                   {"second question", "second answer"}};
  // The two due items may come in either order, so each shown question is looked up in the map of
  // answers.
  for (int shown = 0; shown < 2; ++shown) {
    SCOPED_TRACE(shown);
    ASSERT_EQ(answers.count(text_of(question)), 1u) << text_of(question);
    // The title counts the reviews still due, including the one on screen.
    EXPECT_EQ(w.windowTitle().toStdString(), shown == 0 ? "Mnemara (2)" : "Mnemara (1)");
    EXPECT_FALSE(scheduled->isVisible());
    EXPECT_TRUE(w.button(screen_control::ok_button)->isVisible());
    EXPECT_TRUE(answer->isVisible());
    // The answer pane is shown empty until Space reveals it.
    EXPECT_EQ(text_of(answer), "");
    EXPECT_TRUE(w.action(window_command::skip)->isEnabled());

    press(Qt::Key_Space);
    EXPECT_EQ(text_of(answer), answers.at(text_of(question)));
    EXPECT_FALSE(w.button(screen_control::ok_button)->isVisible());
    // All six grades are enabled after the reveal, with grade 4 focused.
    for (int g = 0; g <= 5; ++g) EXPECT_TRUE(w.button(grade_button(g))->isEnabled()) << g;
    EXPECT_EQ(QApplication::focusWidget(), w.button(grade_button(4)));
    // The answer pane sits below all of the question's lines.
    EXPECT_GE(answer->y(), question->y() + question->fontMetrics().height());
    // Grading with the 5 key moves to the next due item, or to the end message after the last.
    press(Qt::Key_5);
  }

  EXPECT_EQ(first_line(text_of(question)), "No more scheduled reviews for today.");
  EXPECT_EQ(w.windowTitle().toStdString(), "Mnemara");
  EXPECT_FALSE(answer->isVisible());
  // The mode buttons wait for their timer, then only what can be done is on.
  ASSERT_TRUE(wait_until([&] { return w.button(screen_control::add_button)->isEnabled(); }));
  // Nothing is left due, so the scheduled button stays off.
  EXPECT_FALSE(scheduled->isEnabled());
  EXPECT_TRUE(w.button(screen_control::forced_button)->isEnabled());
  // The queue is empty, so Add items from queue is off.
  EXPECT_FALSE(w.button(screen_control::queue_button)->isEnabled());

  // Ctrl+Q closes the window and ends the shell with 0.
  QTest::keyClick(&w, Qt::Key_Q, Qt::ControlModifier);
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(app->exit_code(), 0);
  app.reset();

  // Read from a fresh session on the saved file.
  const auto schedule = saved_schedule();
  ASSERT_EQ(schedule.size(), 3u);
  for (const char* graded : {"first question", "second question"}) {
    // Both graded items now fall after today (day 100), and their repetitions went from 3 to 4.
    EXPECT_GT(schedule.at(graded).first, 100) << graded;
    EXPECT_EQ(schedule.at(graded).second, 4) << graded;
  }
  // The item not due keeps its day 200 and its 4 repetitions.
  EXPECT_EQ(schedule.at("not due"), std::make_pair(200, 4));
}

TEST_F(main_window_test, AFailedSaveAsYouGoIsToldAndClosingSavesAfterAll) {
  shell_options options;
  options.settings_file = settings_file();
  options.single_instance = false;
  options.language = text_language::english;
  // A 200 ms idle time makes the save-as-you-go come soon after the grade.
  options.saving.idle = std::chrono::milliseconds(200);
  app = std::make_unique<shell>(options);
  // nullopt from start() means the window is up and running.
  ASSERT_EQ(app->start(), std::nullopt);
  main_window& w = app->window();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  // The file as loaded, to show that the failed save left it untouched.
  const std::string before = dir.read("data/elements.bin");
  QTest::mouseClick(w.button(screen_control::scheduled_button), Qt::LeftButton);
  press(Qt::Key_Space);
  // Idle after the grade: the save comes at the next tick; queue.txt is
  // renamed into place, elements.bin is not.
  const platform::file_fault_scope fault(platform::file_step::rename, 2);
  std::string said;
  answer_next_box("OK", &said);
  press(Qt::Key_4);
  // The save runs on a timer, so the box is awaited, for up to 60 seconds.
  ASSERT_TRUE(wait_until([&] { return !said.empty(); }, 60000)) << "nothing told";
  // The box's title and text, starting with the folder that could not be written.
  EXPECT_EQ(said.rfind("Database Not Saved|The learning database could not be saved in:\n" +
                           data_dir + "\n\nWhat you do stays in memory",
                       0),
            0u)
      << said;
  EXPECT_EQ(dir.read("data/elements.bin"), before);
  close_window();
  // Closing tries again and this time writes the file.
  EXPECT_NE(dir.read("data/elements.bin"), before);
}

TEST_F(main_window_test, EscapeStopsTheReviewAndDeleteAsksFirst) {
  main_window& w = start();
  QPlainTextEdit* question = w.pane_widget(pane::question);
  QTest::mouseClick(w.button(screen_control::scheduled_button), Qt::LeftButton);
  // Whichever due item came first.
  const std::string first = text_of(question);

  std::string said;
  // Delete asks first; answering No leaves the same item on screen.
  answer_next_box("&No", &said);
  press(Qt::Key_Delete);
  EXPECT_EQ(said, "Deleting Item|Do you want to delete currently visible item?");
  EXPECT_EQ(text_of(question), first);

  // Yes removes it and shows the other due item, leaving two items in the database.
  answer_next_box("&Yes", nullptr);
  press(Qt::Key_Delete);
  EXPECT_NE(text_of(question), first);
  EXPECT_EQ(element_count(), 2u);

  press(Qt::Key_Escape);
  // Escape goes back to the idle status, now with one review for today.
  EXPECT_EQ(first_line(text_of(question)), "Mnemara PPC_1.3.41");
  EXPECT_NE(text_of(question).find("Reviews for today: 1\n"), std::string::npos);
  EXPECT_FALSE(w.button(screen_control::ok_button)->isVisible());
  // Skip is off outside a review.
  EXPECT_FALSE(w.action(window_command::skip)->isEnabled());

  // Escape on "Do scheduled reviews" closes the program, which saves.
  ASSERT_TRUE(wait_until(
      [&] { return QApplication::focusWidget() == w.button(screen_control::scheduled_button); }));
  press(Qt::Key_Escape);
  EXPECT_FALSE(w.isVisible());
  app.reset();
  // The deleted item was not saved.
  EXPECT_EQ(saved_schedule().count(first), 0u);
}

TEST_F(main_window_test, ArrowKeysWalkTheGradeButtonsAndTheModeButtons) {
  main_window& w = start();
  // Enabled mode buttons only: nothing is queued.
  const std::pair<int, screen_control> mode_steps[] = {
      {Qt::Key_Down, screen_control::add_button},
      {Qt::Key_Down, screen_control::forced_button},
      {Qt::Key_Up, screen_control::add_button},
      {Qt::Key_Up, screen_control::scheduled_button},
  };
  // Each key moves the focus to the given button; Queue is skipped because it is disabled.
  for (const auto& [key, focused] : mode_steps) {
    press(key);
    EXPECT_EQ(QApplication::focusWidget(), w.button(focused)) << key;
  }
  QTest::mouseClick(w.button(screen_control::scheduled_button), Qt::LeftButton);
  // Return on OK reveals the answer, leaving the focus on grade 4.
  press(Qt::Key_Return);
  // From grade 4: Right stops at 5, Down and Up step like Left and Right, and Left stops at 0; the
  // focus never wraps around.
  const std::pair<int, int> grade_steps[] = {
      {Qt::Key_Right, 5}, {Qt::Key_Right, 5}, {Qt::Key_Left, 4}, {Qt::Key_Down, 3},
      {Qt::Key_Up, 4},    {Qt::Key_Left, 3},  {Qt::Key_Left, 2}, {Qt::Key_Left, 1},
      {Qt::Key_Left, 0},  {Qt::Key_Left, 0},
  };
  for (const auto& [key, focused] : grade_steps) {
    press(key);
    EXPECT_EQ(QApplication::focusWidget(), w.button(grade_button(focused))) << key;
  }
  // A pane with the focus leaves the review keys to the window.
  w.pane_widget(pane::answer)->setFocus();
  press(Qt::Key_Escape);
  // Escape stopped the review though a pane had the focus, hiding the answer pane.
  EXPECT_FALSE(w.pane_widget(pane::answer)->isVisible());
  QTest::mouseClick(w.button(screen_control::scheduled_button), Qt::LeftButton);
  w.pane_widget(pane::question)->setFocus();
  // Space reveals the answer with the question pane focused.
  press(Qt::Key_Space);
  EXPECT_TRUE(w.button(grade_button(0))->isVisible());
  // Enter on a grade button is its click.
  const std::string before = text_of(w.pane_widget(pane::question));
  press(Qt::Key_Return);
  EXPECT_NE(text_of(w.pane_widget(pane::question)), before);
  // The next item is shown, waiting for OK again.
  EXPECT_TRUE(w.button(screen_control::ok_button)->isVisible());
}

TEST_F(main_window_test, ALongPressOnOkRevealsTheAnswerALetterAtATime) {
  main_window& w = start();
  QTest::mouseClick(w.button(screen_control::scheduled_button), Qt::LeftButton);
  // The order of the due items is not fixed, so the expected answer follows the question shown.
  const std::string expected =
      text_of(w.pane_widget(pane::question)) == "first question" ? "first answer" : "second answer";
  review_button* ok = w.button(screen_control::ok_button);
  // A right click, and the mouse held past the long-press time.
  QTest::mouseClick(ok, Qt::RightButton);
  // A right click on OK reveals one letter.
  EXPECT_EQ(text_of(w.pane_widget(pane::answer)), expected.substr(0, 1));
  QTest::mousePress(ok, Qt::LeftButton);
  EXPECT_TRUE(wait_until([&] { return ok->held_long(); }));
  QTest::mouseRelease(ok, Qt::LeftButton);
  // Holding past the long-press time adds one more letter on release, and OK stays up.
  EXPECT_EQ(text_of(w.pane_widget(pane::answer)), expected.substr(0, 2));
  EXPECT_TRUE(ok->isVisible());
  // A short click shows it all.
  QTest::mouseClick(ok, Qt::LeftButton);
  EXPECT_EQ(text_of(w.pane_widget(pane::answer)), expected);
  EXPECT_FALSE(ok->isVisible());
}

TEST_F(main_window_test, EveryLabelInBothLanguages) {
  struct case_t {
    text_language language;
    std::array<const char*, 4> modes;
    const char* file_menu;
    const char* skip;
    const char* banner_line;
  };
  const case_t cases[] = {
      {text_language::english,
       {"Do scheduled reviews", "Add new items", "Add items from queue", "Force reviews"},
       "&File",
       "  Skip  ",
       "Reviews for today: 2"},
      {text_language::polish,
       {"Nauka", "Dodaj", "Nowe", "Wymuś"},
       "&Plik",
       "Pomiń",
       "Powtórek na dziś: 2"},
  };
  for (const case_t& c : cases) {
    // A fresh shell per language, closed and reset at the end of each pass.
    main_window& w = start(c.language);
    const screen_control controls[] = {screen_control::scheduled_button, screen_control::add_button,
                                       screen_control::queue_button, screen_control::forced_button};
    for (int i = 0; i < 4; ++i) {
      review_button* b = w.button(controls[i]);
      EXPECT_EQ(b->text().toStdString(), c.modes[i]);
      // The label fits its button.
      EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text()), b->width());
    }
    EXPECT_EQ(w.menuBar()->actions().front()->text().toStdString(), c.file_menu);
    EXPECT_EQ(w.action(window_command::skip)->text().toStdString(), c.skip);
    // At its narrowest the window keeps Stop and Skip in the bar itself.
    w.resize(1, w.height());
    // Lets the resize and the menu bar's new layout happen before anything is measured.
    QCoreApplication::processEvents();
    // Skip's right edge within the bar's width means it is still shown in the bar itself.
    EXPECT_LE(w.menuBar()->actionGeometry(w.action(window_command::skip)).right(),
              w.menuBar()->width())
        << w.width();
    EXPECT_NE(text_of(w.pane_widget(pane::question)).find(c.banner_line), std::string::npos);
    w.close();
    app.reset();
  }
}

// The menu bar's menus, the Sync menu's entries (the very actions of File >
// Import/Export > Network), and Edit > Categories opening the tree with
// check boxes, the scheduled reviews' filter.
TEST_F(main_window_test, TheSyncMenuAndEditCategoriesInBothLanguages) {
  const struct {
    text_language language;
    std::vector<std::string> menus;
    const char* categories;
  } cases[] = {
      {text_language::english, {"&File", "&Edit", "&Sync", "&Help"}, "Categories..."},
      {text_language::polish, {"&Plik", "&Edycja", "&Synchronizacja", "Po&moc"}, "Kategorie..."},
  };
  for (const auto& c : cases) {
    main_window& w = start(c.language);
    std::vector<std::string> menus;
    QMenu* sync = nullptr;
    // Only actions with a menu count as menus; the third of them is Sync.
    for (QAction* a : w.menuBar()->actions()) {
      if (!a->menu()) continue;
      menus.push_back(a->text().toStdString());
      if (menus.size() == 3) sync = a->menu();
    }
    EXPECT_EQ(menus, c.menus);
    ASSERT_NE(sync, nullptr);
    std::vector<QAction*> entries;
    // Separators are left out, so only the four entries and their order are checked.
    for (QAction* a : sync->actions())
      if (!a->isSeparator()) entries.push_back(a);
    // Pointers are compared: the entries must be the window's own actions, in this order.
    EXPECT_EQ(entries, (std::vector<QAction*>{w.action(window_command::autosync),
                                              w.action(window_command::import_database),
                                              w.action(window_command::export_database),
                                              w.action(window_command::sync_account)}));
    // F5 is the key the sync test below presses.
    EXPECT_EQ(w.action(window_command::autosync)->shortcut(), QKeySequence("F5"));

    QAction* categories = w.action(window_command::categories);
    EXPECT_EQ(categories->text().toStdString(), c.categories);
    EXPECT_TRUE(w.edit_menu()->actions().contains(categories));
    bool checkable = false;
    // The handler runs once the categories dialog is showing and accepts it, so trigger() returns
    // and the test goes on.
    testing::when_dialog_shown<categories_dialog>([&checkable](categories_dialog& dialog) {
      const QTreeWidgetItem* root = dialog.tree()->topLevelItem(0);
      // A missing root leaves checkable false and fails the check below.
      checkable = root && (root->flags() & Qt::ItemIsUserCheckable);
      dialog.accept();
    });
    categories->trigger();
    EXPECT_TRUE(checkable);
    // Accepting the dialog leaves the screen idle.
    EXPECT_EQ(app->screen().state(), ScreenState::Idle);
    w.close();
    app.reset();
  }
}

// An empty database's idle status names the menu entry and key to begin
// with, as the menu shows them.
TEST_F(main_window_test, AnEmptyDatabaseSaysHowToBeginInBothLanguages) {
  settings s = load_settings(settings_file());
  // A new, empty data folder, saved to the settings before any start.
  s.pathtodatadir = dir.file("empty/");
  std::filesystem::create_directories(s.pathtodatadir);
  save_settings(s, settings_file());
  const std::pair<text_language, const char*> cases[] = {
      {text_language::english,
       "Press Insert to type your first items, or File > Import from file... (Ctrl+O)."},
      {text_language::polish,
       "Naciśnij Insert, aby wpisać pierwsze elementy, albo wybierz Plik > Importuj z pliku... "
       "(Ctrl+O)."},
  };
  for (const auto& [language, steps] : cases) {
    main_window& w = start(language);
    EXPECT_NE(text_of(w.pane_widget(pane::question)).find(steps), std::string::npos)
        << text_of(w.pane_widget(pane::question));
    w.close();
    app.reset();
  }
}

TEST_F(main_window_test, TheEditMenuFollowsTheCurrentItemAndTheLastGrade) {
  main_window& w = start();
  QAction* del = w.action(window_command::delete_item);
  QAction* cancel = w.action(window_command::cancel_last_grade);
  // Emitting aboutToShow updates the entries as opening the menu would, without showing it.
  emit w.edit_menu()->aboutToShow();
  // In idle there is no item to delete and no grade to cancel.
  EXPECT_FALSE(del->isEnabled());
  EXPECT_FALSE(cancel->isEnabled());
  // The menu shows the Delete key without taking it from the window.
  EXPECT_TRUE(del->text().endsWith("\tDel")) << del->text().toStdString();

  QTest::mouseClick(w.button(screen_control::scheduled_button), Qt::LeftButton);
  emit w.edit_menu()->aboutToShow();
  EXPECT_TRUE(del->isEnabled());
  EXPECT_FALSE(cancel->isEnabled());
  const std::string first = text_of(w.pane_widget(pane::question));
  press(Qt::Key_Space);
  press(Qt::Key_2);
  emit w.edit_menu()->aboutToShow();
  // A grade has been given, so it can now be cancelled.
  EXPECT_TRUE(cancel->isEnabled());

  // Ctrl+Z brings the graded item back with its answer.
  press(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(text_of(w.pane_widget(pane::question)), first);
  EXPECT_FALSE(text_of(w.pane_widget(pane::answer)).empty());
  // Once cancelled, there is no earlier grade left to cancel here.
  EXPECT_FALSE(cancel->isEnabled());
}

TEST_F(main_window_test, ANewItemInQueueTxtIsCountedInTheIdleStatus) {
  main_window& w = start();
  QPlainTextEdit* question = w.pane_widget(pane::question);
  // queue.txt is written while the window runs; the status is awaited, since the change is noticed
  // later.
  dir.write("data/queue.txt", "<q>new</q>\n<a>item</a>\n");
  ASSERT_TRUE(wait_until([&] { return text_of(question).find("queue: 1") != std::string::npos; }))
      << text_of(question);

  // During a review the item on screen stays; the queue grows all the same.
  QTest::mouseClick(w.button(screen_control::scheduled_button), Qt::LeftButton);
  const std::string shown = text_of(question);
  dir.write("data/queue.txt", "<q>new</q>\n<a>item</a>\n<q>newer</q>\n<a>item</a>\n");
  // queue_count() sees both queued items while the screen stays on the item under review.
  ASSERT_TRUE(wait_until([] { return queue_count() == 2; }));
  EXPECT_EQ(text_of(question), shown);
}

TEST_F(main_window_test, ASyncEndsTheReviewAndItsMessageLeadsTheStatusWhole) {
  settings s = load_settings(settings_file());
  s.syncserver = "127.0.0.1:1";  // nothing listens: the connection is refused
  s.regname = "someone";
  save_settings(s, settings_file());
  main_window& w = start();
  // Narrow, so that the message wraps.
  w.resize(260, 480);
  QCoreApplication::processEvents();
  // The review is under way when the sync starts.
  QTest::mouseClick(w.button(screen_control::scheduled_button), Qt::LeftButton);
  QPlainTextEdit* question = w.pane_widget(pane::question);

  // F5 of the Sync menu and of File > Import/Export > Network is one action.
  QTest::keyClick(&w, Qt::Key_F5);
  // The sync's failure message replaces the review: the status comes first, the title has no count
  // and OK is hidden.
  EXPECT_EQ(first_line(text_of(question)), "Connection problem, cannot sync database.");
  EXPECT_NE(text_of(question).find("\nServer: 127.0.0.1:1\n"), std::string::npos);
  EXPECT_EQ(w.windowTitle().toStdString(), "Mnemara");
  EXPECT_FALSE(w.button(screen_control::ok_button)->isVisible());
  // Every wrapped line of the status is in view, with no scroll bar.
  EXPECT_EQ(question->verticalScrollBar()->maximum(), 0);
  EXPECT_EQ(question->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  // Five lines of status, the first of them wrapped.
  EXPECT_GE(question->height(), 6 * question->fontMetrics().height());
}

TEST_F(main_window_test, TheItemsCategoryColoursThePanesUntilTheReviewEnds) {
  const auto start_day = static_cast<std::uint32_t>(clock.now() - 100 * 86400);
  // The high byte marks a colour as set; 0x00FFFFFF lacks it, so the question text keeps the theme
  // colour.
  const std::uint32_t set = 0x01000000;
  // The four category colours are, in order, question background, question text, answer background
  // and answer text, as the expectations show.
  dir.write(
      "data/elements.bin",
      bin_builder()
          .header(start_day, 2)
          .category(0, "root")
          // Question background and answer text set; the others not.
          .category(0, "coloured", {set | 0x3020FF, 0x00FFFFFF, 0, set | 0x00A000})
          .element(
              {.tm_t_rpt = 95, .ctgr = 1, .id = 1, .q = "q", .a = "a", .ivl = 10, .rp = 3, .gr = 4})
          .bytes());
  main_window& w = start();
  QPlainTextEdit* question = w.pane_widget(pane::question);
  QPlainTextEdit* answer = w.pane_widget(pane::answer);
  const QPalette theme = QApplication::palette(question);
  // Before a review the panes keep the theme's colours.
  EXPECT_EQ(question->palette().color(QPalette::Base), theme.color(QPalette::Base));

  QTest::mouseClick(w.button(screen_control::scheduled_button), Qt::LeftButton);
  press(Qt::Key_Space);
  // The low byte is red: 0x3020FF gives red 0xFF, green 0x20 and blue 0x30.
  EXPECT_EQ(question->palette().color(QPalette::Base), QColor(0xFF, 0x20, 0x30));
  EXPECT_EQ(question->palette().color(QPalette::Text), theme.color(QPalette::Text));
  EXPECT_EQ(answer->palette().color(QPalette::Base), theme.color(QPalette::Base));
  EXPECT_EQ(answer->palette().color(QPalette::Text), QColor(0x00, 0xA0, 0x00));

  press(Qt::Key_Escape);
  // Escape ends the review and the theme colours come back.
  EXPECT_EQ(question->palette().color(QPalette::Base), theme.color(QPalette::Base));
}

TEST_F(main_window_test, TheWindowComesBackWithItsSize) {
  main_window& w = start();
  w.resize(360, 520);
  QCoreApplication::processEvents();
  // Closing and resetting save the size; the next start reads it back.
  w.close();
  app.reset();
  // The settings kept their own values beside the window's.
  EXPECT_EQ(load_settings(settings_file()).blockbuttons, 0u);

  main_window& again = start();
  EXPECT_EQ(again.size(), QSize(360, 520));
  // The panes and buttons fill the new width.
  EXPECT_EQ(again.button(screen_control::scheduled_button)->width(), 360 + 2);
}

TEST_F(main_window_test, AKeptPlaceOffTheScreenComesBackWhollyOnIt) {
  main_window& w = start();
  const QRect room = w.screen()->availableGeometry();
  // The top-left corner lies 100 pixels inside the bottom-right corner of the available area, and
  // the window is 300 pixels taller than that area.
  w.setGeometry(room.right() - 100, room.bottom() - 100, 400, room.height() + 300);
  QCoreApplication::processEvents();
  w.close();
  app.reset();

  main_window& again = start();
  // On the next start the frame lies wholly inside the available area.
  EXPECT_TRUE(room.contains(again.frameGeometry()))
      << again.frameGeometry().x() << "," << again.frameGeometry().y() << " "
      << again.frameGeometry().width() << "x" << again.frameGeometry().height();
}

// The context menu's items and whether each is enabled, read while it is up.
std::map<std::string, bool> context_menu_of(QPlainTextEdit* pane) {
  std::map<std::string, bool> items;
  // The handler is set before the event because the menu appears while the event is handled; it
  // reads every entry but separators, then closes the menu.
  testing::when_shown<QMenu>(nullptr, [&items](QMenu* menu) {
    for (QAction* a : menu->actions())
      if (!a->isSeparator()) items[a->text().toStdString()] = a->isEnabled();
    menu->close();
  });
  // A keyboard context-menu event at (5, 5) of the viewport, with a global position to match.
  QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5),
                          pane->viewport()->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(pane->viewport(), &event);
  return items;
}

TEST_F(main_window_test, InEditModeTheFocusedQuestionTakesTypingAndTheEditIsSaved) {
  main_window& w = start();
  QPlainTextEdit* question = w.pane_widget(pane::question);
  QPlainTextEdit* answer = w.pane_widget(pane::answer);
  EXPECT_TRUE(question->isReadOnly()) << "nothing is typed in idle";
  // Ctrl+E turns edit mode on before the review starts.
  QTest::keyClick(&w, Qt::Key_E, Qt::ControlModifier);
  EXPECT_TRUE(w.action(window_command::edit_mode)->isChecked());
  QTest::mouseClick(w.button(screen_control::scheduled_button), Qt::LeftButton);
  const std::string shown = text_of(question);

  // A mouse focus on the question makes it editable in edit mode.
  question->setFocus(Qt::MouseFocusReason);
  QCoreApplication::processEvents();
  EXPECT_FALSE(question->isReadOnly());
  EXPECT_TRUE(answer->isReadOnly()) << "the answer is not shown yet";
  question->moveCursor(QTextCursor::End);
  // Typed at the end, so the expected text is the old one plus " edited".
  QTest::keyClicks(question, " edited");
  // Tab goes to the answer pane, not into the text.
  press(Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), answer);
  EXPECT_EQ(text_of(question), shown + " edited");
  // Escape in a pane ends the review; the edit is kept.
  press(Qt::Key_Escape);
  EXPECT_EQ(first_line(text_of(question)), "Mnemara PPC_1.3.41");
  w.close();
  app.reset();
  // The database holds the new question text, and edit mode was kept in the settings.
  EXPECT_EQ(saved_schedule().count(shown + " edited"), 1u);
  EXPECT_TRUE(load_settings(settings_file()).editmode);
}

TEST_F(main_window_test, TypedItemsAreLearntFromTheKeyboardAndMissingTextsAreAskedFor) {
  main_window& w = start(text_language::polish);
  QPlainTextEdit* question = w.pane_widget(pane::question);
  QPlainTextEdit* answer = w.pane_widget(pane::answer);
  // Insert asks for the category of the new items first.
  testing::when_dialog_shown<categories_dialog>([](categories_dialog& dialog) { dialog.accept(); });
  press(Qt::Key_Insert);
  // Offscreen, the window is not active again yet: its own focus counts.
  ASSERT_EQ(w.focusWidget(), question);
  EXPECT_FALSE(question->isReadOnly());

  std::string said;
  // Grading with empty panes brings a box asking for both texts, and nothing is added.
  answer_next_box("OK", &said);
  QTest::mouseClick(w.button(grade_button(3)), Qt::LeftButton);
  EXPECT_EQ(said, "Pytanie i odpowiedź|Wpisz proszę pytanie i odpowiedź.");

  question->setFocus(Qt::OtherFocusReason);
  QTest::keyClicks(question, "kot");
  press(Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), answer);
  QTest::keyClicks(answer, "cat");
  press(Qt::Key_Tab);
  // Tab after the answer goes to the first grade button.
  ASSERT_EQ(QApplication::focusWidget(), w.button(grade_button(0)));
  // Key 3 grades the new item: four items now, the panes cleared and the focus back in the
  // question for the next one.
  press(Qt::Key_3);
  EXPECT_EQ(element_count(), 4u);
  EXPECT_EQ(text_of(question), "");
  EXPECT_EQ(QApplication::focusWidget(), question);
}

TEST_F(main_window_test, ThePaneMenuGraysWhatCannotBeDoneAndOffersDeletionInReviews) {
  main_window& w = start();
  QPlainTextEdit* question = w.pane_widget(pane::question);
  // Something is on the clipboard, so Paste can be enabled.
  QApplication::clipboard()->setText("clipboard");
  // The review first: the focus that makes the pane editable comes only to
  // an active window, which a popup closed on the offscreen platform may
  // leave for a while.
  QTest::keyClick(&w, Qt::Key_E, Qt::ControlModifier);
  QTest::mouseClick(w.button(screen_control::scheduled_button), Qt::LeftButton);
  question->setFocus(Qt::MouseFocusReason);
  ASSERT_TRUE(wait_until([&] { return !question->isReadOnly(); }));
  // Selected text enables Cut and Copy; nothing has been typed, so Undo stays off.
  question->selectAll();
  const std::map<std::string, bool> review = context_menu_of(question);
  EXPECT_EQ(review, (std::map<std::string, bool>{{"Cut", true},
                                                 {"Copy", true},
                                                 {"Paste", true},
                                                 {"Undo", false},
                                                 {"Delete This Item", true}}));

  // Stop ends the review and edit mode is toggled off, so the panes are read-only in idle.
  w.action(window_command::stop)->trigger();
  w.action(window_command::edit_mode)->trigger();
  const std::map<std::string, bool> idle = context_menu_of(question);
  // In idle no entry is enabled, and Delete This Item is not offered.
  EXPECT_EQ(idle, (std::map<std::string, bool>{
                      {"Cut", false}, {"Copy", false}, {"Paste", false}, {"Undo", false}}));
}

TEST_F(main_window_test, TheSyncAccountIsKeptInTheSettingsFileAtOnce) {
  main_window& w = start();
  testing::when_dialog_shown<sync_account_dialog>([](sync_account_dialog& dialog) {
    dialog.name_field()->setText("alice");
    dialog.key_field()->setText("s3cret");
    dialog.accept();
  });
  // Ctrl+Shift+A opens the account dialog.
  QTest::keyClick(&w, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
  // Read straight after the dialog, with the window still open: the file already holds the
  // account.
  const settings saved = load_settings(settings_file());
  EXPECT_EQ(saved.regname, "alice");
  EXPECT_EQ(saved.regkey, "s3cret");
}

TEST_F(main_window_test, AFontSizeChosenInTheFontsDialogReachesThePaneAtOnce) {
  main_window& w = start();
  int seen_while_open = 0;
  // The size is read while the dialog is still open, so the pane must change before OK.
  testing::when_dialog_shown<fonts_dialog>([&w, &seen_while_open](fonts_dialog& dialog) {
    dialog.answer().size->setValue(27);
    seen_while_open = w.pane_widget(pane::answer)->font().pixelSize();
    dialog.accept();
  });
  QTest::keyClick(&w, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(seen_while_open, 27);
  w.close();
  app.reset();
  // The size reached the settings file once the window closed.
  EXPECT_EQ(load_settings(settings_file()).afontsize, 27);
}

// Cancel in Settings and in Fonts leaves the record, and so the settings
// file, as it was, and the panes in the fonts they had; OK takes effect at
// once.
TEST_F(main_window_test, CancelLeavesTheSettingsFileByteForByteAndOkTakesEffectAtOnce) {
  main_window& w = start();
  // Writes the current record first, so the file compared is what the shell holds now.
  save_settings(app->current_settings(), settings_file());
  const std::string before = dir.read("config/Mnemara/Mnemara.conf");
  const QFont answer_font = w.pane_widget(pane::answer)->font();

  // Changes three settings, then cancels with Escape.
  testing::when_dialog_shown<settings_dialog>([this](settings_dialog& dialog) {
    dialog.data_dir_field()->setText(QString::fromStdString(dir.path()));
    dialog.block_buttons_field()->setText("60000");
    dialog.random_pick_box()->setChecked(true);
    QTest::keyClick(&dialog, Qt::Key_Escape);
  });
  press(Qt::Key_Comma, Qt::ControlModifier);
  int seen_while_open = 0;
  testing::when_dialog_shown<fonts_dialog>([&w, &seen_while_open](fonts_dialog& dialog) {
    dialog.answer().size->setValue(27);
    // The size and the smoothing change show in the pane while the dialog is open.
    dialog.question().smooth->toggle();
    seen_while_open = w.pane_widget(pane::answer)->font().pixelSize();
    QTest::keyClick(&dialog, Qt::Key_Escape);
  });
  press(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(seen_while_open, 27);
  // After the cancel the pane font is back as it was.
  EXPECT_EQ(w.pane_widget(pane::answer)->font(), answer_font);
  save_settings(app->current_settings(), settings_file());
  // Saving the record again gives the same bytes, so neither cancelled dialog changed it.
  EXPECT_EQ(dir.read("config/Mnemara/Mnemara.conf"), before);

  testing::when_dialog_shown<settings_dialog>([](settings_dialog& dialog) {
    dialog.block_buttons_field()->setText("60000");
    dialog.accept();
  });
  press(Qt::Key_Comma, Qt::ControlModifier);
  // With a 60000 ms delay the OK button starts disabled.
  QTest::mouseClick(w.button(screen_control::scheduled_button), Qt::LeftButton);
  // The OK button waits for the new block delay.
  EXPECT_FALSE(w.button(screen_control::ok_button)->isEnabled());
  w.close();
  // Closing saves the new delay.
  app.reset();
  EXPECT_EQ(load_settings(settings_file()).blockbuttons, 60000u);
}

// Escape with a new item typed asks, No being what Enter gives; an empty
// pane leaves at once.
TEST_F(main_window_test, EscapeWithANewItemTypedAsksBeforeDiscardingIt) {
  main_window& w = start(text_language::polish);
  QPlainTextEdit* question = w.pane_widget(pane::question);
  testing::when_dialog_shown<categories_dialog>([](categories_dialog& dialog) { dialog.accept(); });
  press(Qt::Key_Insert);
  ASSERT_EQ(w.focusWidget(), question);
  QTest::keyClicks(question, "kot");

  std::string said;
  std::string default_button;
  // The handler records the box and its default button, then presses Return on it.
  testing::when_shown<QMessageBox>(nullptr, [&](QMessageBox* box) {
    said = (box->windowTitle() + "|" + box->text()).toStdString();
    default_button = box->defaultButton()->text().toStdString();
    QTest::keyClick(box, Qt::Key_Return);
  });
  QTest::keyClick(question, Qt::Key_Escape);
  EXPECT_EQ(said, "Nowy element|Odrzucić nowy element?");
  EXPECT_EQ(default_button, "&Nie");
  // Return chose No: still adding, with the text kept.
  EXPECT_EQ(app->screen().state(), ScreenState::Adding);
  EXPECT_EQ(text_of(question), "kot");

  answer_next_box("&Tak", nullptr);
  QTest::keyClick(question, Qt::Key_Escape);
  EXPECT_EQ(app->screen().state(), ScreenState::Idle);
  // Yes discarded the item: idle again, still with three items.
  EXPECT_EQ(element_count(), 3u);

  // Empty panes: Stop leaves without a question.
  ASSERT_TRUE(wait_until([&] { return w.button(screen_control::add_button)->isEnabled(); }));
  // Add is enabled again only after its timer, hence the wait above before clicking it.
  testing::when_dialog_shown<categories_dialog>([](categories_dialog& dialog) { dialog.accept(); });
  QTest::mouseClick(w.button(screen_control::add_button), Qt::LeftButton);
  ASSERT_EQ(app->screen().state(), ScreenState::Adding);
  bool asked = false;
  // A box that appeared would be counted and rejected; none should.
  testing::when_shown<QMessageBox>(&w, [&asked](QMessageBox* box) {
    asked = true;
    box->reject();
  });
  w.action(window_command::stop)->trigger();
  EXPECT_EQ(app->screen().state(), ScreenState::Idle);
  EXPECT_FALSE(asked);
}

// Ctrl+Z in a typing pane takes the item just added back into the panes.
TEST_F(main_window_test, CtrlZInAddingBringsTheAddedItemBack) {
  main_window& w = start();
  QPlainTextEdit* question = w.pane_widget(pane::question);
  testing::when_dialog_shown<categories_dialog>([](categories_dialog& dialog) { dialog.accept(); });
  press(Qt::Key_Insert);
  ASSERT_EQ(app->screen().state(), ScreenState::Adding);
  QTest::keyClicks(question, "kot");
  QTest::keyClicks(w.pane_widget(pane::answer), "cat");
  // Grade 4 adds the typed item, making four.
  QTest::mouseClick(w.button(grade_button(4)), Qt::LeftButton);
  ASSERT_EQ(element_count(), 4u);
  ASSERT_EQ(text_of(question), "");
  question->setFocus();
  // Ctrl+Z with the question focused removes the added item and puts its texts back.
  press(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(element_count(), 3u);
  EXPECT_EQ(text_of(question), "kot");
  EXPECT_EQ(text_of(w.pane_widget(pane::answer)), "cat");
}

// A data folder of the settings that is not there is made only when the
// user says so; Quit ends the start with 0 and makes nothing.
TEST_F(main_window_test, AMissingDataFolderIsCreatedOnlyWhenTheUserSaysSo) {
  const std::string missing = dir.file("unplugged/mnemaradb/");
  settings s = load_settings(settings_file());
  s.pathtodatadir = missing;
  save_settings(s, settings_file());
  const struct {
    text_language language;
    const char* button;
    std::optional<int> exit_code;
    bool created;
    const char* said;
  } cases[] = {
      {text_language::polish, "&Zakończ", 0, false,
       "Brak katalogu bazy|Katalog bazy wybrany w ustawieniach nie istnieje:"},
      {text_language::english, "&Quit", 0, false,
       "Data Folder Missing|The data folder set in the settings does not exist:"},
      {text_language::english, "&Create It", std::nullopt, true,
       "Data Folder Missing|The data folder set in the settings does not exist:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    // Only the last folder of the path is missing on each pass.
    std::filesystem::create_directories(dir.file("unplugged"));
    std::string said;
    answer_next_box(c.button, &said);
    shell_options options;
    options.settings_file = settings_file();
    options.single_instance = false;
    options.language = c.language;
    app = std::make_unique<shell>(options);
    // Quit ends start-up with 0, unlike the damaged database's 1; Create It carries on with
    // nullopt.
    EXPECT_EQ(app->start(), c.exit_code);
    // Only the box's first line is compared; the folder's path follows it.
    EXPECT_EQ(said.substr(0, said.find('\n')), c.said);
    EXPECT_EQ(std::filesystem::is_directory(missing), c.created);
    if (c.created) {
      // The session runs on the folder just made.
      EXPECT_EQ(app->session().data_directory(), missing);
    }
    app.reset();
  }
}

// A data folder that cannot be used says why in the window's language, and
// the user chooses whether the default folder is used instead.
TEST_F(main_window_test, AFolderThatCannotBeUsedSaysWhyBeforeTheDefaultIsOffered) {
  // A file where the folder's parent should be, so the path below it cannot become a folder.
  dir.write("in-the-way", "a file where the folder should be");
  settings s = load_settings(settings_file());
  s.pathtodatadir = dir.file("in-the-way/mnemaradb/");
  save_settings(s, settings_file());
  const struct {
    text_language language;
    const char* no;
    const char* caption;
    const char* why;
  } cases[] = {
      {text_language::english, "&No", "Cannot Access Directory",
       "a part of the path is not a folder"},
      {text_language::polish, "&Nie", "Brak dostępu do katalogu",
       "część ścieżki nie jest katalogiem"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    std::string said;
    answer_next_box(c.no, &said);
    shell_options options;
    options.settings_file = settings_file();
    options.single_instance = false;
    options.language = c.language;
    app = std::make_unique<shell>(options);
    // Answering No to the default ends start-up with 0.
    EXPECT_EQ(app->start(), 0);
    EXPECT_EQ(said.substr(0, said.find('|')), c.caption);
    // The reason is the text after the last '|'.
    EXPECT_EQ(said.substr(said.rfind('|') + 1), c.why) << said;
    app.reset();
  }
}

// Edit mode shows in the title and in the panes' frames whenever it is on.
TEST_F(main_window_test, EditModeShowsInTheTitleAndThePaneFrames) {
  main_window& w = start(text_language::polish);
  // The pane widget is a review_pane, which reports whether its frame shows edit mode.
  auto* question = dynamic_cast<review_pane*>(w.pane_widget(pane::question));
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(w.windowTitle(), "Mnemara");
  EXPECT_FALSE(question->edit_mode());
  QTest::keyClick(&w, Qt::Key_E, Qt::ControlModifier);
  // Edit mode adds its marker to the title even in idle.
  EXPECT_EQ(w.windowTitle(), "Mnemara — tryb edycji");
  EXPECT_TRUE(question->edit_mode());
  QTest::mouseClick(w.button(screen_control::scheduled_button), Qt::LeftButton);
  // During a review the count comes before the edit-mode marker.
  EXPECT_EQ(w.windowTitle(), "Mnemara (2) — tryb edycji");
  QTest::keyClick(&w, Qt::Key_E, Qt::ControlModifier);
  // Turning edit mode off mid-review removes only the marker.
  EXPECT_EQ(w.windowTitle(), "Mnemara (2)");
  EXPECT_FALSE(question->edit_mode());
}

}  // namespace
}  // namespace mnemara
