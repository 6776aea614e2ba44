// The item browser through its real widgets on the offscreen platform: the
// search field, the category tree, the edit panes, and each action from its
// key or button, asked first.
#include "dialogs/item_browser_window.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/category_deletion.h"
#include "core/database.h"
#include "core/queue.h"
#include "session/category_path.h"
#include "session/learning_session.h"
#include "tests/session/item_fixture.h"
#include "tests/support/modal_answer.h"

namespace mnemara {
namespace {

using testing::wait_until;

// A session view that answers yes to every question and shows nothing, so the session never waits
// on a dialog of its own.
struct silent_view : session_view {
  bool ask_yes_no(std::string_view, std::string_view) override { return true; }
  void show(std::string_view) override {}
};

class item_browser_window_test : public testing::item_fixture {
 protected:
  item_browser_window_test() {
    // Three learnt items in three categories plus one queued item give the table four rows.
    learnt("Żółw", "turtle", animals, 120, 10);
    learnt("Warsaw", "capital", capitals, 130, 10);
    learnt("Alps", "mountains", geography, 90, 10);
    queue_add("Berlin", "capital", capitals);
    browser_hooks hooks;
    // The hooks count their calls. before_change returns true, and choose_category always picks
    // Animals, the target of the move action.
    hooks.before_change = [this] {
      ++before_changes;
      return true;
    };
    hooks.after_change = [this] { ++after_changes; };
    hooks.choose_category = [this] { return std::optional<int>(animals); };
    window = std::make_unique<item_browser_window>(nullptr, session, text_language::english,
                                                   std::move(hooks));
    // Shown and active, so keys sent to the window reach its widgets.
    window->show();
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get(), testing::wait_ceiling_ms));
  }

  QTableView& table() { return *window->table(); }

  // Column 0 of each row holds the question, read in the table's order.
  std::vector<std::string> shown_questions() {
    std::vector<std::string> questions;
    for (int row = 0; row < table().model()->rowCount(); ++row)
      questions.push_back(table().model()->index(row, 0).data().toString().toStdString());
    return questions;
  }

  // The first row current, then the others added, as Shift and Ctrl do.
  void select_rows(const std::vector<int>& rows) {
    // The current index is set on the first row, then every row is added to the selection, the
    // first one included.
    table().setCurrentIndex(table().model()->index(rows.front(), 0));
    for (const int row : rows) {
      table().selectionModel()->select(table().model()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
  }

  // Answers the next question box with `button`; what it asked lands in asked.
  void answer_next_box(const QString& button) {
    // Watches for the next message box, with polls as the owner of the watching. The button is
    // matched by its full text, mnemonic ampersand included.
    testing::when_shown<QMessageBox>(&polls, [this, button](QMessageBox* box) {
      asked = (box->windowTitle() + "|" + box->text()).toStdString();
      for (QAbstractButton* b : box->buttons())
        if (b->text() == button) b->click();
    });
  }

  silent_view view;
  // Declared after view, which it is given, and before window, so the window is destroyed first.
  learning_session session{view, text_language::english};
  // In-class initialisers run before the constructor body, so these indices exist by the time
  // learnt and queue_add use them.
  const std::uint16_t geography = static_cast<std::uint16_t>(*add_category_path("Geography"));
  const std::uint16_t capitals =
      static_cast<std::uint16_t>(*add_category_path("Geography/Capitals"));
  const std::uint16_t animals = static_cast<std::uint16_t>(*add_category_path("Animals"));
  int before_changes = 0;
  int after_changes = 0;
  std::string asked;
  QObject polls;
  std::unique_ptr<item_browser_window> window;
};

TEST_F(item_browser_window_test, SearchesAsOneTypesWithinTheChosenCategory) {
  // All four rows are listed, the queued Berlin included, when no search or category limits them.
  EXPECT_EQ(shown_questions(), (std::vector<std::string>{"Alps", "Żółw", "Warsaw", "Berlin"}));
  EXPECT_EQ(window->match_label()->text(), "Matches: 4");

  // Ctrl+F moves the focus to the search field.
  QTest::keyClick(window.get(), Qt::Key_F, Qt::ControlModifier);
  EXPECT_TRUE(window->search_field()->hasFocus());
  // Typed without diacritics, the search still finds Żółw.
  QTest::keyClicks(window->search_field(), "zolw");
  EXPECT_EQ(shown_questions(), (std::vector<std::string>{"Żółw"}));
  EXPECT_EQ(window->match_label()->text(), "Matches: 1");

  // A comparison key with nothing to compare against shows no rows, and the match label shows the
  // error instead of a count.
  window->search_field()->setText("ivl>");
  EXPECT_EQ(table().model()->rowCount(), 0);
  EXPECT_TRUE(window->match_label()->text().startsWith("\"ivl>\": needs a comparison"));

  window->search_field()->setText("capital");
  // Choosing Geography keeps the text filter and includes its Capitals subcategory, so Alps, with
  // no "capital" in its text, stays out.
  const auto items = window->category_tree()->findItems("Geography", Qt::MatchRecursive);
  ASSERT_EQ(items.size(), 1);
  window->category_tree()->setCurrentItem(items.front());
  EXPECT_EQ(shown_questions(), (std::vector<std::string>{"Warsaw", "Berlin"}));
  EXPECT_EQ(window->match_label()->text(), "Matches: 2");
}

// Each action from its key or button: the question says how many items and
// that Cancel Last Grade will not undo it; only Yes changes them; the
// status counts them afterwards.
TEST_F(item_browser_window_test, EachActionAsksAndChangesTheSelectedItems) {
  const struct {
    item_action action;
    std::function<void(item_browser_window&)> start;
    const char* question;
    const char* status;
    std::vector<std::string> found_after;  // by the query below
    const char* query;
  } cases[] = {
      {item_action::remove,
       [](item_browser_window& w) { QTest::keyClick(w.table(), Qt::Key_Delete); },
       "Deleting Items|Do you want to delete 2 selected items? Cancel Last Grade will not "
       "bring them back.",
       "Items deleted: 2.",
       {"Warsaw", "Berlin"},
       ""},
      {item_action::move,
       [](item_browser_window& w) { QTest::keyClick(w.table(), Qt::Key_F2); },
       "Moving Items|Move 2 selected items to the chosen category? Cancel Last Grade will not "
       "undo this.",
       "Items moved: 2.",
       {"Alps", "Żółw"},
       "cat:Animals"},
      {item_action::forget,
       [](item_browser_window& w) { w.action_button(item_action::forget)->click(); },
       "Forgetting Items|Put 2 selected items back in the queue as new items, dropping their "
       "schedules? Cancel Last Grade will not undo this.",
       "Items back in the queue: 2.",
       {"Berlin", "Alps", "Żółw"},
       "new"},
      {item_action::review_tomorrow,
       [](item_browser_window& w) { w.action_button(item_action::review_tomorrow)->click(); },
       "Rescheduling Items|Review 2 selected items tomorrow? Cancel Last Grade will not undo "
       "this.",
       "Items to review tomorrow: 2.",
       {"Alps", "Żółw"},
       "due:1 -due"},
      {item_action::due_today,
       [](item_browser_window& w) { w.action_button(item_action::due_today)->click(); },
       "Rescheduling Items|Make 2 selected items due today? Cancel Last Grade will not undo "
       "this.",
       "Items due today: 2.",
       {"Alps", "Żółw"},
       "due"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    // Each case starts from a fresh database with the same items, and refresh() makes the open
    // window read it again.
    testing::reset_database();
    set_today(100);
    create_root_category();
    add_category_path("Geography/Capitals");
    add_category_path("Animals");
    learnt("Żółw", "turtle", animals, 120, 10);
    learnt("Warsaw", "capital", capitals, 130, 10);
    learnt("Alps", "mountains", geography, 90, 10);
    queue_add("Berlin", "capital", capitals);
    window->refresh();

    // Rows 0 and 1 are Alps and Żółw, as the search test's order shows.
    select_rows({0, 1});  // Alps, Żółw
    answer_next_box("&No");
    c.start(*window);
    // The box comes up from within the action, so the test waits until the answer hook has
    // recorded its text.
    ASSERT_TRUE(wait_until([this] { return !asked.empty(); }));
    EXPECT_EQ(asked, c.question);
    // Berlin is queued rather than an element, so the three elements stay after No.
    EXPECT_EQ(element_count(), 3u) << "No changes nothing";

    asked.clear();
    select_rows({0, 1});
    answer_next_box("&Yes");
    c.start(*window);
    ASSERT_TRUE(wait_until([this] { return !asked.empty(); }));
    asked.clear();
    EXPECT_EQ(window->status_label()->text().toStdString(), c.status);
    // Each case's query finds the two items where the action put them: in Animals, back among the
    // new items, or due at their new time.
    window->search_field()->setText(c.query);
    EXPECT_EQ(shown_questions(), c.found_after);
    window->search_field()->clear();
  }
  EXPECT_GT(before_changes, 0);
  // One after_change per case, from the Yes answers only.
  EXPECT_EQ(after_changes, 5);
}

TEST_F(item_browser_window_test, ThePanesEditTheSelectedItem) {
  select_rows({1});  // Żółw
  EXPECT_EQ(window->question_edit()->toPlainText(), "Żółw");
  // Return in the table moves the focus to the question pane.
  QTest::keyClick(table().viewport(), Qt::Key_Return);
  EXPECT_TRUE(window->question_edit()->hasFocus());

  window->question_edit()->setPlainText("Żółw błotny");
  // Escape drops the unsaved edit and shows the stored question again.
  QTest::keyClick(window->question_edit(), Qt::Key_Escape);
  EXPECT_EQ(window->question_edit()->toPlainText(), "Żółw");

  window->answer_edit()->setPlainText("pond turtle");
  // Ctrl+Return saves the answer pane into the item and into its table cell.
  QTest::keyClick(window->answer_edit(), Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(table().model()->index(1, 1).data().toString(), "pond turtle");
  EXPECT_EQ(window->status_label()->text(), "Item saved.");

  // Moving the selection saves too.
  window->question_edit()->setPlainText("Tortoise");
  // Changing the selection saves the edited question before loading Warsaw. This save and the
  // Ctrl+Return save are the two changes counted below.
  select_rows({2});
  EXPECT_EQ(table().model()->index(1, 0).data().toString(), "Tortoise");
  EXPECT_EQ(window->question_edit()->toPlainText(), "Warsaw");
  EXPECT_EQ(after_changes, 2);
}

// The main window changes the database while the browser is open: the
// cells follow at once, and text typed for an item deleted there is kept.
TEST_F(item_browser_window_test, FollowsChangesElsewhereAndLosesNothingTyped) {
  select_rows({1});  // Żółw
  // The third node from element_list, as the assertion checks.
  element* warsaw = db.element_list->next->next;
  ASSERT_EQ(warsaw->q.view(), "Warsaw");
  // Changed directly and marked modified, as the main window would do, without going through the
  // browser.
  warsaw->ivl = 44;  // a grade in the main window
  mark_modified();
  // follow_changes refreshes the cells and keeps row 1 current.
  window->follow_changes();
  EXPECT_EQ(table().model()->index(2, static_cast<int>(browser_column::interval)).data().toString(),
            "44");
  EXPECT_EQ(table().currentIndex().row(), 1);

  window->answer_edit()->setPlainText("pond turtle");
  // After the deletion, following the changes drops Żółw's row but leaves the typed answer in the
  // pane, and the status reports the deletion.
  delete_category(animals);  // deletes Żółw, unsaved text in the panes
  window->follow_changes();
  EXPECT_EQ(shown_questions(), (std::vector<std::string>{"Alps", "Warsaw", "Berlin"}));
  EXPECT_EQ(window->answer_edit()->toPlainText(), "pond turtle");
  EXPECT_NE(window->status_label()->text().indexOf("deleted"), -1);

  answer_next_box("&Keep as New Item");
  // Saving text for a deleted item asks first. Keep as New Item puts the pane's question and typed
  // answer into the queue.
  QTest::keyClick(window->answer_edit(), Qt::Key_Return, Qt::ControlModifier);
  EXPECT_NE(asked.find("Keep your text"), std::string::npos) << asked;
  EXPECT_EQ(db.queue_list->next->q.view(), "Żółw");
  EXPECT_EQ(db.queue_list->next->a.view(), "pond turtle");
  window->follow_changes();
  // After following that change, the new queue entry shows as the last row and the answer pane is
  // disabled.
  EXPECT_EQ(shown_questions().back(), "Żółw");
  EXPECT_FALSE(window->answer_edit()->isEnabled());
}

}  // namespace
}  // namespace mnemara
